#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/system/dossiers.h"
#include "platform/system/horloge.h"
#include "platform/system/liens.h"
#include "platform/system/presse_papiers.h"
#include "platform/system/uuid.h"

class TestServicesSysteme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void schemasDeLiens_data()
    {
        QTest::addColumn<QString>("lien");
        QTest::addColumn<bool>("autorise");
        QTest::newRow("https") << "https://talvo.example/mentions" << true;
        QTest::newRow("http") << "http://exemple.com" << true;
        QTest::newRow("HTTPS majuscules") << "HTTPS://exemple.com" << true;
        QTest::newRow("mailto") << "mailto:contact@talvo.example" << true;
        QTest::newRow("tel") << "tel:+237690000000" << true;
        QTest::newRow("sms") << "sms:+237690000000" << true;
        QTest::newRow("whatsapp") << "whatsapp://send?phone=237690000000" << true;
        QTest::newRow("wa.me") << "https://wa.me/237690000000?text=Bonjour" << true;
        QTest::newRow("fichier") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://exemple.com" << false;
        QTest::newRow("sans hôte") << "https://" << false;
        QTest::newRow("vide") << "" << false;
    }
    void schemasDeLiens()
    {
        QFETCH(QString, lien);
        QFETCH(bool, autorise);
        const QUrl url(lien);
        QCOMPARE(lienAutorise(url), autorise);
        QList<QUrl> ouverts;
        definirOuvreurLiens([&](const QUrl& u) {
            ouverts.append(u);
            return true;
        });
        QCOMPARE(ouvrirLien(url), autorise);
        QCOMPARE(ouverts.size(), autorise ? 1 : 0);
        definirOuvreurLiens({});
    }

    void uuidVersion4()
    {
        static const QRegularExpression forme(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> vus;
        for (int i = 0; i < 50; ++i) {
            const QString u = uuidV4();
            QCOMPARE(u.size(), 36);
            QVERIFY2(forme.match(u).hasMatch(), qPrintable(u));
            vus.insert(u);
        }
        QCOMPARE(vus.size(), 50);
    }

    void horlogeFixeEtSysteme()
    {
        HorlogeFixe h(QDateTime(QDate(2025, 3, 15), QTime(10, 0), Qt::UTC));
        Horloge& horloge = h;
        QCOMPARE(horloge.maintenant().secondes(), qint64(1742032800));
        h.avancerMillisecondes(1500);
        QCOMPARE(horloge.maintenant().millisecondes(), qint64(1742032801500));
        const qint64 avant = QDateTime::currentMSecsSinceEpoch();
        const qint64 systeme = Horloge::systeme().maintenant().millisecondes();
        QVERIFY(systeme >= avant && systeme - avant < 5000);
    }

    void dossierDocumentsImposeOuParDefaut()
    {
        QTemporaryDir d;
        definirDossierDocuments(d.filePath(QStringLiteral("docs")));
        QCOMPARE(dossierDocuments(), d.filePath(QStringLiteral("docs")));
        QVERIFY(QDir(dossierDocuments()).exists());
        definirDossierDocuments({});
        QVERIFY(!dossierDocuments().isEmpty());
    }

    void pressePapiers()
    {
        copierTexte(QStringLiteral("FAC-2025-0001"));
        QCOMPARE(texteCopie(), QStringLiteral("FAC-2025-0001"));
    }
};

QTEST_MAIN(TestServicesSysteme)
#include "tst_services_systeme.moc"
