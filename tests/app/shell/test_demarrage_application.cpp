/*
 * Runs whole application starts through DemarrageApplication and checks the window each one ends
 * on: the main window with an in-process backend or a given address, or the error screen when the
 * start fails. Each start takes its settings from options(), whose factories keep a raw pointer to
 * the storage and connectivity source they hand over, so a test can inspect or drive them while
 * the application runs. The REST root, the application context and the device identifier are read
 * through global accessors, which outlive a single test, hence the reset in init().
 */
#include <QLabel>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/reglages.h"
#include "app/data/sources/contexte_application.h"
#include "app/presentation/demarrage/demarrage_application.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/connectivite.h"
#include "platform/system/dossiers.h"
#include "platform/system/stockage_securise.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

using namespace Qt::StringLiterals;

class TestDemarrageApplication final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, init() before each test function and each data row, and
    // the _data slot to fill the table of the function with the same name.
    void initTestCase();
    void init();
    void backendEmbarqueEtConnexion();
    void adresseDonnee();
    void echecAfficheEcranErreur_data();
    void echecAfficheEcranErreur();

private:
    // Options over an in-memory secure storage (kept in m_stockage) and a fresh data folder.
    OptionsDemarrage options(bool lecturesEnEchec = false);

    QTemporaryDir m_dossier;
    // Borrowed, like m_connectivite: the unique_ptr returned by the factory owns the object. Null
    // until a start calls the factory, and not to be used once that start's owner is gone.
    StockageSecuriseMemoire* m_stockage = nullptr;
    SourceConnectiviteManuelle* m_connectivite = nullptr;
    int m_numero = 0;
};

void TestDemarrageApplication::initTestCase()
{
    // Sends the standard paths to test locations, away from the user's real data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(u"talvo-test-demarrage"_s);
    definirDossierDocuments(m_dossier.filePath(u"documents"_s));
}

void TestDemarrageApplication::init()
{
    // A successful start leaves an identifier set; without this reset, the failure rows that
    // expect none would depend on the order of the tests.
    AppareilIdService::definirPourTests(std::nullopt);
}

OptionsDemarrage TestDemarrageApplication::options(bool lecturesEnEchec)
{
    OptionsDemarrage o;
    // The counter goes up before use: the first call gives "backend-1", the next "backend-2", so
    // no start finds data seeded by an earlier one.
    o.dossierBackend = m_dossier.filePath(u"backend-%1"_s.arg(++m_numero));
    // The flag is captured by value because the factory runs after options() has returned.
    o.creerStockage = [this, lecturesEnEchec]() {
        auto stockage = std::make_unique<StockageSecuriseMemoire>();
        stockage->echouerLectures(lecturesEnEchec);
        // Taken before the move, which leaves the local pointer null.
        m_stockage = stockage.get();
        return std::unique_ptr<StockageSecurise>(std::move(stockage));
    };
    o.creerConnectivite = [this]() {
        auto source = std::make_unique<SourceConnectiviteManuelle>();
        m_connectivite = source.get();
        return std::unique_ptr<SourceConnectivite>(std::move(source));
    };
    return o;
}

// Without an address the backend starts in-process, seeded, and the kit, the REST client and the cache
// follow it; the root view opens on /login, in place of the start-up screen.
void TestDemarrageApplication::backendEmbarqueEtConnexion()
{
    DemarrageApplication demarrage(options());
    // A QCoro task runs as soon as it is called, up to its first suspension, so the checks before
    // attendre() see the window while the start is still under way.
    QCoro::Task<> demarrer = demarrage.demarrer();
    // The start-up screen is up at once, while the backend starts.
    QCOMPARE(demarrage.fenetre()->objectName(), u"demarrageScreen"_s);
    QVERIFY(demarrage.fenetre()->isVisible());
    QCOMPARE(demarrage.fenetre()->findChild<QLabel*>(u"texteDemarrage"_s)->text(), u"Démarrage…"_s);
    attendre(std::move(demarrer));

    ServeurEmbarque* serveur = demarrage.serveurEmbarque();
    QVERIFY(serveur);
    QVERIFY(serveur->port() > 0);
    QCOMPARE(serveur->url().host(), u"127.0.0.1"_s);
    QCOMPARE(ConfigurationRest::racine(), serveur->url());
    KitCloud* kit = contexteApplication().kit;
    QCOMPARE(kit->options().urlBackend, serveur->url());
    // Seeding again returns 0 because the start has already filled the reference data.
    QCOMPARE(serveur->semerReferencesSiVides(lireReglage(Reglages::projetBackend)), 0);

    QVERIFY(AppareilIdService::identifiant().has_value());
    QCOMPARE(m_stockage->contenu().value(AppareilIdService::cle), *AppareilIdService::identifiant());

    // Fetched again, since the main window has replaced the start-up screen checked above.
    QWidget* fenetre = demarrage.fenetre();
    QCOMPARE(fenetre->objectName(), u"myApp"_s);
    QCOMPARE(fenetre->windowTitle(), u"TALVO"_s);
    QVERIFY(fenetre->isVisible());
    const std::shared_ptr<Routeur> routeur = demarrage.conteneur()->lire(appRouterProvider);
    QCOMPARE(routeur->emplacement(), u"/login"_s);
    QVERIFY(routeur->ecranCourant()->isVisible());
    QVERIFY(!capturerEcran(fenetre, u"demarrage"_s).isEmpty());

    const std::shared_ptr<AppDatabase> cache = demarrage.conteneur()->lire(appDatabaseProvider);
    // Empty before sign-up and equal to the new uid after it, with no write from the test: the
    // cache follows the kit's session.
    QCOMPARE(cache->lireUidCourant(), std::nullopt);
    const UtilisateurCloud utilisateur =
        attendre(kit->auth().inscrire(u"demarrage@essai.fr"_s, u"secret1"_s));
    QCOMPARE(cache->lireUidCourant(), std::optional<QString>(utilisateur.uid));
    QVERIFY(!attendre(ConfigurationRest::jeton()).isEmpty());

    // The kit follows the connectivity flag: offline, a count is refused without asking the backend.
    const RequeteCloud requete = RequeteCloud(kit->documents().collection(u"devises"_s));
    // This count succeeds first, so the refusal that follows can only come from the connectivity
    // change.
    QVERIFY(attendre(kit->documents().compter(requete)) > 0);
    m_connectivite->signaler({TypeConnexion::Aucune});
    // Carries the signalled change through the container before the next count is made.
    demarrage.conteneur()->propager();
    const ErreurCapturee horsLigne = QCoro::waitFor(erreurDe(kit->documents().compter(requete)));
    // Stays empty unless an ErreurCloud is caught, so a count that wrongly succeeds cannot match
    // the expected code.
    QString code;
    try {
        relancer(horsLigne);
    } catch (const ErreurCloud& e) {
        code = e.code();
    }
    QCOMPARE(code, u"unavailable"_s);
    m_connectivite->signaler({TypeConnexion::Wifi});
    demarrage.conteneur()->propager();
    QVERIFY(attendre(kit->documents().compter(requete)) > 0);
    attendre(kit->auth().deconnecter());
}

// With an address nothing starts in-process; an unreachable backend does not stop the start.
void TestDemarrageApplication::adresseDonnee()
{
    OptionsDemarrage o = options();
    // Well formed but unreachable, unlike the invalid addresses of the failure table: the start
    // still ends on the main window.
    o.urlBackend = u"http://127.0.0.1:9"_s;
    DemarrageApplication demarrage(o);
    attendre(demarrage.demarrer());
    QVERIFY(!demarrage.serveurEmbarque());
    QCOMPARE(ConfigurationRest::racine(), QUrl(u"http://127.0.0.1:9"_s));
    QCOMPARE(contexteApplication().kit->options().urlBackend, QUrl(u"http://127.0.0.1:9"_s));
    QCOMPARE(demarrage.fenetre()->objectName(), u"myApp"_s);
}

void TestDemarrageApplication::echecAfficheEcranErreur_data()
{
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<bool>("dossierImpossible");
    QTest::addColumn<bool>("stockageIllisible");
    QTest::addColumn<QString>("titre");

    // The first two rows fail on the address itself: one has no scheme, the other is a complete
    // URL whose scheme is not http. The last two give no address, so the failure comes from the
    // backend folder or the storage.
    QTest::newRow("adresse invalide")
        << u"serveur-de-la-boutique"_s << false << false << u"L'adresse du serveur n'est pas valide."_s;
    QTest::newRow("adresse sans http")
        << u"ftp://10.0.0.2:21"_s << false << false << u"L'adresse du serveur n'est pas valide."_s;
    QTest::newRow("dossier du serveur impossible")
        << QString() << true << false << u"Le serveur local de Talvo n'a pas pu démarrer."_s;
    QTest::newRow("stockage sécurisé illisible")
        << QString() << false << true << u"Le stockage sécurisé de l'appareil est inaccessible."_s;
}

void TestDemarrageApplication::echecAfficheEcranErreur()
{
    QFETCH(QString, adresse);
    QFETCH(bool, dossierImpossible);
    QFETCH(bool, stockageIllisible);
    QFETCH(QString, titre);

    OptionsDemarrage o = options(stockageIllisible);
    o.urlBackend = adresse;
    if (dossierImpossible) {
        // A regular file stands where a parent folder is needed, so "un-fichier/backend" cannot be
        // created, whatever the permissions of the user running the test.
        const QString fichier = m_dossier.filePath(u"un-fichier"_s);
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        o.dossierBackend = fichier + u"/backend"_s;
    }
    DemarrageApplication demarrage(o);
    // Returns normally even though the start fails: the failure is reported by the window, not by
    // an exception.
    attendre(demarrage.demarrer());

    QWidget* fenetre = demarrage.fenetre();
    QCOMPARE(fenetre->objectName(), u"erreurDemarrageScreen"_s);
    QVERIFY(fenetre->isVisible());
    QCOMPARE(fenetre->findChild<QLabel*>(u"titreErreurDemarrage"_s)->text(), titre);
    QVERIFY(!fenetre->findChild<QLabel*>(u"detailErreurDemarrage"_s)->text().isEmpty());
    QVERIFY(fenetre->findChild<QWidget*>(u"quitterApplication"_s));
    // A failed start exposes no container, so nothing may be read from providers here.
    QVERIFY(!demarrage.conteneur());
    QVERIFY(!AppareilIdService::identifiant().has_value());
    // The capture name is the same for every row, so only one row takes it.
    if (stockageIllisible) {
        QVERIFY(!capturerEcran(fenetre, u"erreur_demarrage"_s).isEmpty());
    }
}

// Supplies main() with the application object that widgets need; the .moc include is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDemarrageApplication)
#include "test_demarrage_application.moc"
