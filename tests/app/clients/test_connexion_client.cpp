/*
 * Drives the client sign-in screen against a real backend that lives for the whole class, while
 * the router, the container and the screen are rebuilt for each test. initTestCase signs up one
 * account and ties a phone number to it; the screen tests then type a number and a password, press
 * the button, wait, and read the error label and the router's location. sansConnexion skips the
 * screen and calls the look-up function directly. Because the backend is shared, look-ups add up
 * from test to test, so the choice of numbers matters.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "app/core/services/appel_fonction_client.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/clients/client_login_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/stockage_securise.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

// The client sign-in over the real backend: the e-mail looked up from the phone, then the password.
class TestConnexionClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sansConnexion();
    void refus_data();
    void refus();
    void tropDeTentatives();
    void connexion();

private:
    void saisir(const QString& numero, const QString& motDePasse);
    // Reads the label without a null check, so the screen has to keep it even when there is no
    // error; connexion expects an empty text.
    QString erreur() const { return m_ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(); }
    void valider();

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<ClientLoginScreen> m_ecran;
    QString m_client;
};

void TestConnexionClient::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
    // The sign-up goes through a kit of its own with storage in memory, and both are dropped at
    // the end of this method; only the uid is kept, for the check in connexion.
    StockageSecuriseMemoire stockage;
    const std::unique_ptr<KitCloud> kit = m_env->backend().nouveauKit(stockage);
    m_client =
        attendre(kit->auth().inscrire(QStringLiteral("awa.client@essai.fr"), QStringLiteral("motdepasse")))
            .uid;
    // The number is stored without a plus sign, while the call sends +237699887766; sansConnexion
    // checks that the two still meet.
    m_env->ecrireSurServeur(QStringLiteral("comptes_clients/") + m_client,
                            Carte{{QStringLiteral("telephone"), QStringLiteral("237699887766")},
                                  {QStringLiteral("fiches_liees"), Liste{}}});
}

void TestConnexionClient::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    std::vector<Route> routes;
    // Each route builds a blank label: the tests only read the location, and the screen under test
    // is created by hand below.
    for (const char* motif : {"/client/login", "/client/creer-compte", "/espace-client"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/client/login"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_ecran = std::make_unique<ClientLoginScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

void TestConnexionClient::cleanup()
{
    // The screen was built on a reference to the container, and the container was given the
    // router, so they go in that order.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
    // sansConnexion replaces the token source and connexion the REST root through static calls,
    // which outlive the test; REST is set up again for the next one.
    m_env->activerRest();
}

void TestConnexionClient::saisir(const QString& numero, const QString& motDePasse)
{
    QLineEdit* saisie = m_ecran->findChild<QLineEdit*>(QStringLiteral("numero"));
    // Emptied first, since tropDeTentatives fills the same screen five times and the text would
    // otherwise pile up.
    saisie->clear();
    saisirTexte(saisie, numero);
    QLineEdit* mdp = m_ecran->findChild<AppTextField*>(QStringLiteral("champMotDePasse"))->saisie();
    mdp->clear();
    saisirTexte(mdp, motDePasse);
}

void TestConnexionClient::valider()
{
    m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))->click();
    // An entry refused at once passes straight through; otherwise the event loop runs until the
    // screen is idle, for 15 seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(!m_ecran->occupe(), 15000);
}

// Before sign-in the call carries no token and still reaches the function; a refusal keeps its code.
void TestConnexionClient::sansConnexion()
{
    ConfigurationRest::definirSourceJeton([]() -> QCoro::Task<QString> { co_return QString(); });
    const Carte reponse = attendre(
        AppelFonctionClient::appeler(QStringLiteral("resoudreEmailPourTelephone"),
                                     Carte{{QStringLiteral("telephone"), QStringLiteral("+237699887766")}}));
    QCOMPARE(reponse.valeur(QStringLiteral("email")), Valeur(QStringLiteral("awa.client@essai.fr")));
    try {
        attendre(AppelFonctionClient::appeler(
            QStringLiteral("resoudreEmailPourTelephone"),
            Carte{{QStringLiteral("telephone"), QStringLiteral("+237655000000")}}));
        QFAIL("refus attendu");
    } catch (const ErreurFonctionClient& e) {
        QCOMPARE(e.code(), QStringLiteral("not-found"));
        QCOMPARE(e.message(), QStringLiteral("Aucun compte client pour ce numéro."));
    }
}

void TestConnexionClient::refus_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QString>("message");
    QTest::newRow("mot de passe vide") << "699887766"
                                       << "   "
                                       << "Renseignez votre téléphone et votre mot de passe.";
    QTest::newRow("numéro inconnu") << "655 00 00 01"
                                    << "motdepasse"
                                    << "Aucun compte trouvé pour ce numéro.";
    QTest::newRow("mauvais mot de passe") << "699887766"
                                          << "mauvais1"
                                          << "Téléphone ou mot de passe incorrect.";
}

void TestConnexionClient::refus()
{
    QFETCH(QString, numero);
    QFETCH(QString, motDePasse);
    QFETCH(QString, message);
    saisir(numero, motDePasse);
    // The expected log line is declared before the click, and only for this row: Qt Test also
    // fails a test when an announced message never comes.
    if (message == QLatin1String("Téléphone ou mot de passe incorrect."))
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Erreur connexion client : .+")));
    valider();
    QCOMPARE(erreur(), message);
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/client/login"));
}

// The sixth look-up of one number within 15 minutes is refused by the backend.
void TestConnexionClient::tropDeTentatives()
{
    // No other test uses this number, so its count starts at zero: look-ups 1 to 5 answer that the
    // account is unknown.
    for (int i = 0; i < 5; ++i) {
        saisir(QStringLiteral("677 11 22 33"), QStringLiteral("motdepasse"));
        valider();
        QCOMPARE(erreur(), QStringLiteral("Aucun compte trouvé pour ce numéro."));
    }
    // The fields still hold the same entry, so pressing again is look-up number six.
    valider();
    QCOMPARE(erreur(), QStringLiteral("Erreur : Trop de tentatives. Réessayez plus tard."));
}

// Spaces typed in the number never reach the function; the password is sent trimmed; success opens the
// client space.
void TestConnexionClient::connexion()
{
    ProxyCoupure proxy(m_env->backend().options().urlBackend);
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    saisir(QStringLiteral("699 88 77 66"), QStringLiteral(" motdepasse "));
    capturerEcran(m_ecran.get(), QStringLiteral("connexion_client"));
    valider();
    QCOMPARE(erreur(), QString());
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/espace-client"));
    // 699 88 77 66 loses its spaces and gains the prefix: the recorded request must hold
    // +237699887766.
    QVERIFY2(proxy.traficRecu().contains("\"telephone\":\"+237699887766\""), proxy.traficRecu().constData());
    QCOMPARE(m_env->kit().auth().utilisateurActuel()->uid, m_client);
}

QTEST_MAIN(TestConnexionClient)
#include "test_connexion_client.moc"
