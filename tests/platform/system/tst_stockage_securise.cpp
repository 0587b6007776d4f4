/*
 * Runs the secure key-value stores through their coroutine interface, with QCoro::waitFor turning
 * each task into a blocking call. A scripted keychain that throws on each operation drives the
 * fallback store to both outcomes: it moves to the file when no keychain is available, and passes
 * the error on for another failure. The file store is checked for persistence between instances,
 * owner-only permissions, and a damaged file that must raise an error instead of looking empty.
 * Files are written in temporary directories, so a test starts with no stored keys.
 */
#include <sys/stat.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/system/stockage_securise.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// A keychain that never answers, or answers with a failure.
class TrousseauEssai final : public StockageSecurise
{
public:
    // Selects the error thrown by the three operations: true for ErreurTrousseauIndisponible,
    // false for ErreurStockageSecurise.
    bool indisponible = true;
    // Incremented before the throw, so failed calls count too.
    int appels = 0;
    QCoro::Task<std::optional<QString>> lire(QString) override
    {
        ++appels;
        echouer();
        // Not reached, since echouer() throws on both branches, but a co_return is what makes the
        // body a coroutine: the exception is kept in the task and not thrown from the call itself.
        co_return std::nullopt;
    }
    QCoro::Task<> ecrire(QString, QString) override
    {
        ++appels;
        echouer();
        co_return;
    }
    QCoro::Task<> supprimer(QString) override
    {
        ++appels;
        echouer();
        co_return;
    }

private:
    void echouer() const
    {
        if (indisponible) {
            throw ErreurTrousseauIndisponible(QStringLiteral("pas de trousseau"));
        }
        throw ErreurStockageSecurise(QStringLiteral("accès refusé"));
    }
};

// For reads expected to succeed; the tests that expect an error go through erreurDe() and
// relancer() instead.
std::optional<QString> lire(StockageSecurise& s, const QString& cle)
{
    return QCoro::waitFor(s.lire(cle));
}

} // namespace

class TestStockageSecurise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Redirects the standard locations to test directories, away from the user's real data.
        // The application name set next is part of AppDataLocation, so both must be in place
        // before a test asks for the default path.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(QStringLiteral("tst_stockage_securise"));
    }

    void fichierAllerRetour()
    {
        QTemporaryDir dossier;
        // The folder sous/ does not exist yet, so the first write has to create it.
        const QString chemin = dossier.filePath(QStringLiteral("sous/stockage.json"));
        {
            StockageSecuriseFichier s(chemin);
            QCOMPARE(lire(s, QStringLiteral("appareil_id")), std::nullopt); // no file yet: absent
            QCoro::waitFor(s.ecrire(QStringLiteral("appareil_id"), QStringLiteral("3f1c-é")));
            QCoro::waitFor(
                s.ecrire(QStringLiteral("premier_chargement_effectue_b1"), QStringLiteral("true")));
            // Replaces the first value; the other key must survive this rewrite of the store.
            QCoro::waitFor(s.ecrire(QStringLiteral("appareil_id"), QStringLiteral("autre")));
        }
        StockageSecuriseFichier relu(chemin); // another instance: a later start
        QCOMPARE(lire(relu, QStringLiteral("appareil_id")), std::optional<QString>(QStringLiteral("autre")));
        QCOMPARE(lire(relu, QStringLiteral("premier_chargement_effectue_b1")),
                 std::optional<QString>(QStringLiteral("true")));
        QCoro::waitFor(relu.supprimer(QStringLiteral("appareil_id")));
        // Deleting a key that was never written is not an error.
        QCoro::waitFor(relu.supprimer(QStringLiteral("jamais_ecrit")));
        QCOMPARE(lire(relu, QStringLiteral("appareil_id")), std::nullopt);
    }

    void fichierModeProprietaireSeul()
    {
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(QStringLiteral("stockage.json"));
        StockageSecuriseFichier s(chemin);
        QCoro::waitFor(s.ecrire(QStringLiteral("k"), QStringLiteral("v")));
        struct stat st {
        };
        QCOMPARE(::stat(QFile::encodeName(chemin).constData(), &st), 0);
        // The mask drops the file type bits of st_mode: 0100600 & 0777 leaves 0600.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        // Widens the mode to 0604. Without this step the second check would pass even if a rewrite
        // left the permissions alone.
        QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QCoro::waitFor(s.ecrire(QStringLiteral("k"), QStringLiteral("w"))); // rewritten: 0600 again
        QCOMPARE(::stat(QFile::encodeName(chemin).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    void cheminParDefautDansLesDonneesApplication()
    {
        QVERIFY(StockageSecuriseFichier::cheminParDefaut().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    }

    void lectureEchoueeDistincteDeCleAbsente()
    {
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(QStringLiteral("stockage.json"));
        StockageSecuriseFichier s(chemin);
        QCoro::waitFor(s.ecrire(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(lire(s, QStringLiteral("absente")), std::nullopt);

        // Damages the file behind the store's back. The same instance must then fail, which shows
        // that it goes back to the disk and does not answer from what it wrote earlier.
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{pas du json");
        f.close();
        QVERIFY_THROWS_EXCEPTION(ErreurStockageSecurise,
                                 relancer(QCoro::waitFor(erreurDe(s.lire(QStringLiteral("k"))))));
        // A store that cannot be read is not overwritten either.
        QVERIFY_THROWS_EXCEPTION(
            ErreurStockageSecurise,
            relancer(QCoro::waitFor(erreurDe(s.ecrire(QStringLiteral("k"), QStringLiteral("x"))))));

        StockageSecuriseMemoire m;
        QCOMPARE(lire(m, QStringLiteral("k")), std::nullopt);
        // Makes the memory store fail its reads on demand, so the same key goes from absent to
        // unreadable.
        m.echouerLectures(true);
        QVERIFY_THROWS_EXCEPTION(ErreurStockageSecurise,
                                 relancer(QCoro::waitFor(erreurDe(m.lire(QStringLiteral("k"))))));
    }

    void repliQuandAucunTrousseau()
    {
        QTemporaryDir dossier;
        auto trousseau = std::make_unique<TrousseauEssai>();
        // Ownership moves into the store on the next line; the raw pointer stays usable for
        // reading the counter as long as s is alive.
        auto* t = trousseau.get();
        StockageSecuriseAvecRepli s(std::move(trousseau), std::make_unique<StockageSecuriseFichier>(
                                                              dossier.filePath(QStringLiteral("f.json"))));
        QCOMPARE(lire(s, QStringLiteral("k")), std::nullopt);
        QVERIFY(s.surRepli());
        QCoro::waitFor(s.ecrire(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(lire(s, QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));
        // Three operations went through s (read, write, read), yet only the first one reached the
        // keychain.
        QCOMPARE(t->appels, 1); // the keychain is not asked again during the run
        QVERIFY(QFile::exists(dossier.filePath(QStringLiteral("f.json"))));
    }

    void autreEchecDuTrousseauPasDeRepli()
    {
        QTemporaryDir dossier;
        auto trousseau = std::make_unique<TrousseauEssai>();
        // Has to be set before the move, while the test still holds the object.
        trousseau->indisponible = false;
        StockageSecuriseAvecRepli s(std::move(trousseau), std::make_unique<StockageSecuriseFichier>(
                                                              dossier.filePath(QStringLiteral("f.json"))));
        QVERIFY_THROWS_EXCEPTION(ErreurStockageSecurise,
                                 relancer(QCoro::waitFor(erreurDe(s.lire(QStringLiteral("k"))))));
        // A keychain that refuses is not a missing keychain: the caller gets the error and the
        // store does not switch to the file.
        QVERIFY(!s.surRepli());
    }

    void cheminDeProductionSansBlocage()
    {
        // The store the application uses, on whatever this machine has: a keychain that answers, or the
        // file once no keychain answers (within the delay). Either way the value comes back.
        QTemporaryDir dossier;
        StockageSecuriseAvecRepli s(
            std::make_unique<StockageSecuriseTrousseau>(QStringLiteral("talvo-tests"), 2000),
            std::make_unique<StockageSecuriseFichier>(dossier.filePath(QStringLiteral("f.json"))));
        // A real keychain is shared and outlives the temporary directory, so the process id keeps
        // concurrent runs from touching each other's entry.
        const QString cle =
            QStringLiteral("tst_stockage_securise_") + QString::number(QCoreApplication::applicationPid());
        // The error is captured, not thrown, so that a keychain refusing the write skips the test
        // instead of failing it.
        auto ecriture = QCoro::waitFor(erreurDe(s.ecrire(cle, QStringLiteral("valeur"))));
        if (ecriture.exception) {
            QSKIP("le trousseau de cette machine refuse l'écriture");
        }
        QCOMPARE(lire(s, cle), std::optional<QString>(QStringLiteral("valeur")));
        // Also cleans up: the entry would otherwise stay in the machine's keychain after the run.
        QCoro::waitFor(s.supprimer(cle));
        QCOMPARE(lire(s, cle), std::nullopt);
        qInfo("stockage utilisé : %s", s.surRepli() ? "fichier de repli" : "trousseau");
    }
};

QTEST_GUILESS_MAIN(TestStockageSecurise)
#include "tst_stockage_securise.moc"
