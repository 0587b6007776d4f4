#include <memory>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "attente_cloud.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"

// The writer helper killed with SIGKILL in a loop while it writes through the kit: after each start
// the local copy and its queue hold every write that reached the queue, in order; once online, each
// lands exactly once.
class TestCrashHorsLigneCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tueEnBoucle();

private:
    // Runs the helper until it has written for a while, then kills it. Gives the state it found at
    // start (-1 when it said nothing) and updates the last write it reported.
    qint64 lancerPuisTuer(int dureeMs, qint64& derniereEcrite);

    std::unique_ptr<BackendTestCloud> m_backend;
    QTemporaryDir m_dossier;
    QString m_email;
    QString m_collection;
};

void TestCrashHorsLigneCloud::initTestCase()
{
    m_backend = std::make_unique<BackendTestCloud>();
    m_email = m_backend->nouvelEmail();
}

qint64 TestCrashHorsLigneCloud::lancerPuisTuer(int dureeMs, qint64& derniereEcrite)
{
    const OptionsCloud o = m_backend->options();
    QProcess ecrivain;
    ecrivain.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ecrivain.start(QStringLiteral(ECRIVAIN_HORS_LIGNE),
                   {o.urlBackend.toString(), o.projet, m_dossier.filePath(QStringLiteral("copie")),
                    m_dossier.filePath(QStringLiteral("stockage.json")), m_collection});
    qint64 etat = -1;
    const auto lire = [&] {
        while (ecrivain.canReadLine()) {
            const QString ligne = QString::fromUtf8(ecrivain.readLine()).trimmed();
            if (ligne.startsWith(QLatin1String("etat "))) {
                etat = ligne.mid(5).toLongLong();
            } else if (ligne.startsWith(QLatin1String("ecrite "))) {
                derniereEcrite = ligne.mid(7).toLongLong();
            } else {
                qWarning() << "ecrivain :" << ligne;
                etat = -2;
            }
        }
    };
    QElapsedTimer chrono;
    chrono.start();
    while (etat == -1 && chrono.elapsed() < 20000 && ecrivain.state() != QProcess::NotRunning) {
        ecrivain.waitForReadyRead(50);
        lire();
    }
    const qint64 trouve = etat;
    chrono.restart();
    while (chrono.elapsed() < dureeMs && ecrivain.state() != QProcess::NotRunning) {
        ecrivain.waitForReadyRead(5);
        lire();
    }
    ecrivain.kill();
    ecrivain.waitForFinished();
    lire();
    return etat == -2 ? -2 : trouve;
}

void TestCrashHorsLigneCloud::tueEnBoucle()
{
    // The user signs in once; the copy holds the counter.
    StockageSecuriseFichier stockage(m_dossier.filePath(QStringLiteral("stockage.json")));
    {
        OptionsCloud o = m_backend->options();
        o.dossierCopieLocale = m_dossier.filePath(QStringLiteral("copie"));
        KitCloud kit(o, stockage, Horloge::systeme());
        const QString uid = attendre(kit.auth().inscrire(m_email, QStringLiteral("secret1"))).uid;
        m_collection = QStringLiteral("utilisateurs/%1/ecritures").arg(uid);
        attendre(kit.documents().definir(RefDocument(m_collection + QStringLiteral("/compteur")),
                                         {{QStringLiteral("n"), 0}}));
    }

    qint64 derniereEcrite = 0;
    constexpr int tours = 16;
    for (int tour = 0; tour < tours; ++tour) {
        // Offline most of the time; online now and then, so that kills also fall between a commit
        // and its acknowledgement.
        const bool enLigne = tour % 4 == 3;
        if (enLigne != m_backend->enMarche()) {
            enLigne ? m_backend->redemarrer() : m_backend->arreter();
        }
        const qint64 avant = derniereEcrite;
        const qint64 etat = lancerPuisTuer(QRandomGenerator::global()->bounded(5, 120), derniereEcrite);
        // Every reported write is there; the one written but not reported yet may be there too.
        QVERIFY2(etat >= 0, qPrintable(QStringLiteral("tour %1 : copie incohérente").arg(tour)));
        QVERIFY2(etat == avant || etat == avant + 1,
                 qPrintable(QStringLiteral("tour %1 : %2 écritures trouvées, %3 signalées")
                                .arg(tour)
                                .arg(etat)
                                .arg(avant)));
        derniereEcrite = std::max(derniereEcrite, etat);
    }
    QVERIFY(derniereEcrite > 10);

    // The next start, online: the copy is read first with the flag offline, then the queue is sent.
    if (!m_backend->enMarche()) {
        m_backend->redemarrer();
    }
    OptionsCloud o = m_backend->options();
    o.dossierCopieLocale = m_dossier.filePath(QStringLiteral("copie"));
    KitCloud kit(o, stockage, Horloge::systeme());
    kit.definirEnLigne(false);
    attendre(kit.auth().restaurer());
    const RefDocument compteur(m_collection + QStringLiteral("/compteur"));
    const RequeteCloud ajouts = RequeteCloud(RefCollection(m_collection))
                                    .filtrer(QStringLiteral("k"), OperateurFiltre::SuperieurOuEgal, 1);
    const qint64 etatFinal =
        attendre(kit.documents().lire(compteur, SourceLecture::Cache))
            .champ(QStringLiteral("n"))
            .versEntier() +
        static_cast<qint64>(attendre(kit.documents().lire(ajouts, SourceLecture::Cache)).documents.size());
    QVERIFY(etatFinal == derniereEcrite || etatFinal == derniereEcrite + 1);
    qInfo() << etatFinal << "écritures en" << tours << "vies";
    kit.definirEnLigne(true);

    StockageSecuriseMemoire autre;
    auto temoin = m_backend->nouveauKit(autre);
    attendre(temoin->auth().connecter(m_email, QStringLiteral("secret1")));
    const auto increments = [&] {
        return attendre(temoin->documents().lire(compteur)).champ(QStringLiteral("n")).versEntier();
    };
    const auto nombreAjouts = [&] {
        return static_cast<qint64>(attendre(temoin->documents().lire(ajouts)).documents.size());
    };
    QTRY_COMPARE_WITH_TIMEOUT(increments() + nombreAjouts(), etatFinal, 20000);
    QCOMPARE(increments(), (etatFinal + 1) / 2);
    QCOMPARE(nombreAjouts(), etatFinal / 2);
    // Nothing more arrives later.
    QTest::qWait(500);
    QCOMPARE(increments(), (etatFinal + 1) / 2);
}

QTEST_GUILESS_MAIN(TestCrashHorsLigneCloud)
#include "test_crash_hors_ligne_cloud.moc"
