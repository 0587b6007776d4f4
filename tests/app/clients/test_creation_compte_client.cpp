/*
 * Drives the client sign-up screen through its widgets against a running backend, then checks the
 * error label, the current step and what was stored. init() builds the environment, router,
 * container and screen in that order and cleanup() takes them down, so each test function starts
 * on a new backend. remplir() types into a field and valider() presses the main button and waits
 * until the screen is idle, after which erreur() and etape() tell the outcome. The long test
 * passes the phone, code, password and final steps in turn, with a proxy that can lose the
 * backend's answers.
 */
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/reglages.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/clients/client_creer_compte_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/liens.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

using Etape = ClientCreerCompteScreen::_Etape;

// The client account creation over the real backend, the SMS code read from its outbox.
class TestCreationCompteClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void indicatifSeulRefuse();
    void pagesLegales();
    void creationComplete();

private:
    // The label exists even when nothing is wrong: an empty string means that the last action
    // raised no error.
    QString erreur() const { return m_ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(); }
    PrimaryButton* bouton() const
    {
        return m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"));
    }
    // The field is given by its object name in the screen, and its former text is replaced.
    void remplir(const QString& champ, const QString& texte);
    void valider();

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<ClientCreerCompteScreen> m_ecran;
};

void TestCreationCompteClient::init()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
    // Set before the container and the screen exist, so nothing they do can come before the fixed
    // identifier.
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    std::vector<Route> routes;
    // The routes build bare labels: the tests read only the router's location, and the screen
    // under test is created by hand below.
    for (const char* motif : {"/client/creer-compte", "/login"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/client/creer-compte"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    // The test keeps its own pointer to the router that the container hands out, so it can read
    // where the screen navigated.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    // The screen receives the container by reference, so the container has to outlive it.
    m_ecran = std::make_unique<ClientCreerCompteScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

void TestCreationCompteClient::cleanup()
{
    // The test object lives across all test functions, so its members must be released by hand:
    // the screen first, since it works on the container, and the environment last.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
    m_env.reset();
}

void TestCreationCompteClient::remplir(const QString& champ, const QString& texte)
{
    // The phone number is a bare QLineEdit carrying the name itself; the other fields are
    // AppTextField widgets, whose inner line edit has to be fetched.
    QLineEdit* saisie = champ == QLatin1String("numero") ? m_ecran->findChild<QLineEdit*>(champ)
                                                         : m_ecran->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    saisirTexte(saisie, texte);
}

void TestCreationCompteClient::valider()
{
    bouton()->click();
    // The answer comes through the event loop, which the macro keeps running for up to 15 seconds.
    // On a timeout it leaves only this helper, and the caller goes on to its next check.
    QTRY_VERIFY_WITH_TIMEOUT(!m_ecran->occupe(), 15000);
}

void TestCreationCompteClient::indicatifSeulRefuse()
{
    valider();
    QCOMPARE(erreur(), QStringLiteral("Saisissez un numéro de téléphone valide."));
    // The first press was on an untouched field. Here a digit is typed and removed, so the field
    // has been edited but is empty again, and must be refused in the same way.
    remplir(QStringLiteral("numero"), QStringLiteral("6"));
    m_ecran->findChild<QLineEdit*>(QStringLiteral("numero"))->clear();
    valider();
    QCOMPARE(erreur(), QStringLiteral("Saisissez un numéro de téléphone valide."));
    QCOMPARE(m_ecran->etape(), Etape::telephone);
}

// A legal link opens its page where the system can; where it cannot, nothing is shown.
void TestCreationCompteClient::pagesLegales()
{
    QList<QUrl> ouverts;
    bool ouvrable = true;
    // Records each requested address and answers with the current value of ouvrable, so one opener
    // plays both the system that can open a link and the one that cannot.
    definirOuvreurLiens([&](const QUrl& lien) {
        ouverts.append(lien);
        return ouvrable;
    });
    // The label is recognised by the link in its text.
    QLabel* texte = nullptr;
    for (QLabel* l : m_ecran->findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("legal/cgu.html")))
            texte = l;
    QVERIFY(texte);
    // Emitting the signal stands for a click on the link. The path is relative; the site's root is
    // expected in front of it below.
    emit texte->linkActivated(QStringLiteral("/legal/cgu.html"));
    ouvrable = false;
    emit texte->linkActivated(QStringLiteral("/legal/confidentialite.html"));
    // The lambda refers to two locals of this function, so it must not stay installed beyond it.
    definirOuvreurLiens({});
    // The second address is listed too: the screen did ask for it, and only the answer was
    // negative.
    QCOMPARE(ouverts, (QList<QUrl>{QUrl(QStringLiteral("https://talvo.app/legal/cgu.html")),
                                   QUrl(QStringLiteral("https://talvo.app/legal/confidentialite.html"))}));
    QCOMPARE(erreur(), QString());
}

// From the number typed with spaces to the client account holding the two files of two shops stored
// under that number in two written forms (not the walk-in client); the function's answer lost once,
// "Terminer" again with another password does not link the credential a second time but sets that
// password.
void TestCreationCompteClient::creationComplete()
{
    const QString a = m_env->nouvelleBoutique();
    const QString b = m_env->nouvelleBoutique();
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/clients/awa").arg(a),
                            Carte{{QStringLiteral("nom"), QStringLiteral("Awa")},
                                  {QStringLiteral("telephone"), QStringLiteral("+237 699 11 22 33")}});
    // Same number as the others but flagged as walk-in: linking it would make three files where
    // two are expected at the end.
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/clients/divers").arg(a),
                            Carte{{QStringLiteral("nom"), QStringLiteral("Divers")},
                                  {QStringLiteral("telephone"), QStringLiteral("237699112233")},
                                  {QStringLiteral("est_client_divers"), true}});
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/clients/awa-b").arg(b),
                            Carte{{QStringLiteral("nom"), QStringLiteral("Awa")},
                                  {QStringLiteral("telephone"), QStringLiteral("237699112233")}});
    // The REST root now points to the proxy, so the screen's calls pass through it and their
    // answers can be dropped later.
    ProxyCoupure proxy(m_env->backend().options().urlBackend);
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));

    remplir(QStringLiteral("numero"), QStringLiteral("699 11 22 33"));
    valider();
    QCOMPARE(erreur(), QString());
    QCOMPARE(m_ecran->etape(), Etape::otp);
    // The message keeps the spaces as typed after the prefix, while the outbox is looked up by the
    // number without spaces.
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("texteCodeEnvoye"))->text(),
             QStringLiteral("Un code a été envoyé par SMS à +237699 11 22 33."));
    const QString code = m_env->backend().dernierCodeSms(QStringLiteral("+237699112233"));
    QVERIFY(!code.isEmpty());

    remplir(QStringLiteral("champCode"), QStringLiteral("   "));
    valider();
    QCOMPARE(erreur(), QStringLiteral("Saisissez le code reçu par SMS."));
    // Picks a code that is certainly wrong: 000000, or 111111 should the real one happen to be
    // 000000.
    remplir(QStringLiteral("champCode"), code == QLatin1String("000000") ? "111111" : "000000");
    valider();
    QCOMPARE(erreur(), QStringLiteral("Code incorrect ou expiré."));
    // The spaces around the code must be ignored.
    remplir(QStringLiteral("champCode"), QLatin1Char(' ') + code + QLatin1Char(' '));
    valider();
    QCOMPARE(m_ecran->etape(), Etape::motDePasse);
    // Signed in by phone, still without client account until "Terminer".
    BaseDocuments& documents = m_env->kit().documents();
    const QString chemin = QStringLiteral("comptes_clients/") + m_env->kit().auth().utilisateurActuel()->uid;
    QVERIFY(!attendre(documents.lire(documents.document(chemin))).existe());

    QCheckBox* consentement = m_ecran->findChild<QCheckBox*>(QStringLiteral("caseConsentement"));
    QVERIFY(!bouton()->isEnabled());
    consentement->setChecked(true);
    QVERIFY(bouton()->isEnabled());
    consentement->setChecked(false);
    QVERIFY(!bouton()->isEnabled());
    consentement->setChecked(true);
    // Seven characters are typed but only five remain without the outer spaces, so the minimum of
    // six is not met.
    remplir(QStringLiteral("champMotDePasse"), QStringLiteral(" 12345 "));
    valider();
    QCOMPARE(erreur(), QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));

    remplir(QStringLiteral("champMotDePasse"), QStringLiteral(" secret9 "));
    capturerEcran(m_ecran.get(), QStringLiteral("creation_compte_client"));
    // A count of 20 leaves room for repeated attempts to fail as well; the 0 further down ends the
    // losses.
    proxy.perdreReponses("/lierCompteClientAuxFiches ", 20);
    valider();
    QVERIFY2(erreur().startsWith(QStringLiteral("Erreur : ")), qPrintable(erreur()));
    QCOMPARE(m_ecran->etape(), Etape::motDePasse);
    proxy.perdreReponses("/lierCompteClientAuxFiches ", 0);
    // The first attempt had already linked "secret9", so this one must replace it; both passwords
    // are tried at the end.
    remplir(QStringLiteral("champMotDePasse"), QStringLiteral("autre77"));
    valider();
    QCOMPARE(erreur(), QString());
    QCOMPARE(m_ecran->etape(), Etape::termine);

    // A copy, because the sign-in attempts below act on the current user.
    const UtilisateurCloud utilisateur = *m_env->kit().auth().utilisateurActuel();
    // The accounts service keeps e-mails in lower case.
    QCOMPARE(utilisateur.email,
             (utilisateur.uid + QLatin1Char('@') + lireReglage(Reglages::domaineComptesClients)).toLower());
    const InstantaneDocument compte = attendre(documents.lire(documents.document(chemin)));
    QVERIFY(compte.existe());
    QVERIFY(compte.donnees().valeur(QStringLiteral("email")).estNul());
    // The files awa and awa-b, one from each shop; divers is left out.
    QCOMPARE(compte.donnees().valeur(QStringLiteral("fiches_liees")).liste().size(), std::size_t(2));
    attendre(m_env->kit().auth().connecter(utilisateur.email, QStringLiteral("autre77")));
    QVERIFY(
        QCoro::waitFor(erreurDe(m_env->kit().auth().connecter(utilisateur.email, QStringLiteral("secret9"))))
            .exception);

    // On the final step the same button leads to the login page.
    valider();
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/login"));
}

QTEST_MAIN(TestCreationCompteClient)
#include "test_creation_compte_client.moc"
