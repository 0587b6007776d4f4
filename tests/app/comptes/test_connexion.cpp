/*
 * Signs in through the real screen of a complete application run and checks where each kind of
 * account ends: on its home page, or signed out at /login. The tests share one environment, so
 * documents stay in the store and each test makes its own account, while cleanup signs the kit out
 * after each test. A sign-in may go on after its test has finished, so such runs are kept and
 * ended together in cleanupTestCase. Qt Test runs the slots in declaration order.
 */
#include <QLabel>
#include <QTest>

#include "app/presentation/screens/comptes/dialogue_mot_de_passe_oublie.h"
#include "app/presentation/screens/comptes/login_screen.h"
#include "environnement_comptes.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/tache_detachee.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Seeded as the last connection, so that a comparison tells whether the sign-in replaced it.
const Horodatage ancienneConnexion(1700000000, 0);

} // namespace

class TestConnexion final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void codesDuServeur_data();
    void codesDuServeur();
    void serveurInjoignable();
    void proprietaire();
    void comptesRefuses_data();
    void comptesRefuses();
    void administrateur();
    void echecApresConnexion();
    void motDePasseOublie();
    void compteClient();

private:
    // Shows the sign-in screen and signs in with what is typed.
    LoginScreen* seConnecter(ApplicationEssai& app, const QString& email, const QString& motDePasse);

    // Declared before the kept runs, so that it is destroyed after them: they use its kit through
    // the application context.
    std::unique_ptr<EnvironnementComptes> m_env;
    // Runs whose sign-in may still await a profile after the test (the session signed the account out
    // under it): kept until that wait has run out.
    std::vector<std::unique_ptr<ApplicationEssai>> m_retenues;
};

void TestConnexion::initTestCase()
{
    m_env = std::make_unique<EnvironnementComptes>();
}

void TestConnexion::cleanup()
{
    m_env->deconnecter();
}

// The wait is measured on each run's own clock, so moving that clock by 11 s gets past the 10 s
// limit without really waiting.
void TestConnexion::cleanupTestCase()
{
    // Their sign-ins may still await a profile: run their clocks past that wait, and let the sign-ins end.
    for (const auto& app : m_retenues)
        app->horloge().avancer(std::chrono::seconds(11));
    // The runs may be destroyed only once no detached task is left, since a sign-in still running
    // uses its run's container and clock.
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_retenues.clear();
}

// Returns as soon as the button is clicked, with the sign-in still under way, so callers have to
// poll for its outcome. Gives null if the sign-in screen never appears.
LoginScreen*
TestConnexion::seConnecter(ApplicationEssai& app, const QString& email, const QString& motDePasse)
{
    LoginScreen* ecran = nullptr;
    // On failure QTRY_VERIFY executes a plain return, which does not compile in a function that
    // returns a pointer. The void lambda absorbs it, and the null test below passes the failure
    // on.
    [&] { QTRY_VERIFY((ecran = app.ecran<LoginScreen>())); }();
    if (!ecran)
        return nullptr;
    saisirDans(ecran, QStringLiteral("champEmail"), email);
    saisirDans(ecran, QStringLiteral("champMotDePasse"), motDePasse);
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    return ecran;
}

void TestConnexion::codesDuServeur_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QString>("attendu");
    // The empty e-mail asks the test to create an account first, so that only the password is
    // wrong. The three rows expect the same text: the screen does not tell an unknown address from
    // a wrong password.
    QTest::newRow("mauvais mot de passe") << ""
                                          << "mauvais1"
                                          << "Email ou mot de passe incorrect.";
    QTest::newRow("email inconnu") << "inconnu@essai.fr"
                                   << "secret1"
                                   << "Email ou mot de passe incorrect.";
    QTest::newRow("email malformé") << "pas-un-email"
                                    << "secret1"
                                    << "Email ou mot de passe incorrect.";
}

void TestConnexion::codesDuServeur()
{
    QFETCH(QString, email);
    QFETCH(QString, motDePasse);
    QFETCH(QString, attendu);
    if (email.isEmpty())
        email = m_env->nouveauCompte(QStringLiteral("secret1")).first;
    ApplicationEssai app;
    LoginScreen* ecran = seConnecter(app, email, motDePasse);
    QVERIFY(ecran);
    QTRY_COMPARE(texte(ecran, QStringLiteral("erreur")), attendu);
    // The message alone is not enough: a refused sign-in must also leave no session and stay on
    // the same page.
    QVERIFY(!m_env->kit().auth().utilisateurActuel());
    QCOMPARE(app.emplacement(), QStringLiteral("/login"));
}

void TestConnexion::serveurInjoignable()
{
    const QString email = m_env->nouveauCompte(QStringLiteral("secret1")).first;
    ApplicationEssai app;
    // Stopped only after the account exists, since creating it needs the server.
    m_env->backend().arreter();
    LoginScreen* ecran = seConnecter(app, email, QStringLiteral("secret1"));
    QVERIFY(ecran);
    // The failure is shown (it used to leave the screen silent), and the form can be sent again.
    QTRY_VERIFY(texte(ecran, QStringLiteral("erreur")).startsWith(QStringLiteral("Serveur injoignable")));
    // The field being enabled again shows that the attempt has ended and another can be made.
    QTRY_VERIFY(estActif(ecran->findChild<QWidget*>(QStringLiteral("champEmail"))));
    // The environment is shared, so the tests that follow need the server back.
    m_env->backend().redemarrer();
    QVERIFY(!m_env->kit().auth().utilisateurActuel());
    QCOMPARE(app.emplacement(), QStringLiteral("/login"));
}

void TestConnexion::proprietaire()
{
    const auto [email, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    // The profile names the account type and one shop, and carries the old connection date that
    // the sign-in must replace.
    m_env->semer(QStringLiteral("utilisateurs/") + uid,
                 Carte{{QStringLiteral("email"), email},
                       {QStringLiteral("type_compte"), QStringLiteral("proprietaire")},
                       {QStringLiteral("boutiques_ids"), Liste{Valeur(QStringLiteral("b-") + uid)}},
                       {QStringLiteral("derniere_connexion"), ancienneConnexion}});
    ApplicationEssai app;
    // The e-mail and the password are typed with surrounding spaces: both are trimmed.
    QVERIFY(seConnecter(app, QStringLiteral(" ") + email, QStringLiteral(" secret1 ")));
    // The default limit of 5 s would be shorter than the sign-in's 10 s profile wait, so 12 s are
    // allowed.
    QTRY_COMPARE_WITH_TIMEOUT(app.emplacement(), QStringLiteral("/dashboard"), 12000);
    QCOMPARE(m_env->kit().auth().utilisateurActuel()->uid, uid);
    // Polled, because the new date may be written after the redirect.
    QTRY_VERIFY(m_env->lireStocke(QStringLiteral("utilisateurs/") + uid)
                    ->valeur(QStringLiteral("derniere_connexion")) != Valeur(ancienneConnexion));
    // The comparison above would also pass if the field had vanished or changed type, so this
    // requires a timestamp.
    QVERIFY(m_env->lireStocke(QStringLiteral("utilisateurs/") + uid)
                ->valeur(QStringLiteral("derniere_connexion"))
                .estHorodatage());
}

void TestConnexion::comptesRefuses_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("attendu");
    // A missing status is refused just like a suspended one, with the same message.
    QTest::newRow("réseau sans statut") << "reseau"
                                        << ""
                                        << "Ce compte a été désactivé.";
    QTest::newRow("réseau suspendu") << "reseau"
                                     << "suspendu"
                                     << "Ce compte a été désactivé.";
}

void TestConnexion::comptesRefuses()
{
    QFETCH(QString, collection);
    QFETCH(QString, statut);
    QFETCH(QString, attendu);
    const auto [email, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    Carte document{{QStringLiteral("uid"), uid}};
    // An empty column leaves the field out of the document, which differs from storing an empty
    // string.
    if (!statut.isEmpty())
        document.inserer(QStringLiteral("statut"), statut);
    m_env->semer(collection + QLatin1Char('/') + uid, document);
    // Kept in the list before signing in, so the run outlives this test even if a check below
    // fails and returns early.
    m_retenues.push_back(std::make_unique<ApplicationEssai>());
    ApplicationEssai& app = *m_retenues.back();
    // The redirect may destroy the screen at any moment. QPointer then becomes null, where a plain
    // pointer would dangle, and the checks below test for that.
    QPointer<LoginScreen> ecran = seConnecter(app, email, QStringLiteral("secret1"));
    QVERIFY(ecran);
    // The account ends signed out, back on the sign-in screen. The redirect may have left the screen
    // while the profile was awaited: the message shows only on a screen that stayed.
    QTRY_VERIFY_WITH_TIMEOUT(!m_env->kit().auth().utilisateurActuel(), 12000);
    QTRY_COMPARE(app.emplacement(), QStringLiteral("/login"));
    QTRY_VERIFY(!ecran || texte(ecran, QStringLiteral("erreur")) == attendu);
    QVERIFY(!ecran || ecran->findChild<QWidget*>(QStringLiteral("champEmail"))->isEnabled());
}

void TestConnexion::administrateur()
{
    const auto [email, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    // What makes this account an administrator is the claim, not the profile, which holds only a
    // date. It is set before the sign-in so that the new session already carries it.
    m_env->backend().definirRevendications(uid, Carte{{QStringLiteral("supra_admin"), true}});
    m_env->semer(QStringLiteral("utilisateurs/") + uid,
                 Carte{{QStringLiteral("derniere_connexion"), ancienneConnexion}});
    ApplicationEssai app;
    QVERIFY(seConnecter(app, email, QStringLiteral("secret1")));
    QTRY_COMPARE_WITH_TIMEOUT(app.emplacement(), QStringLiteral("/admin"), 12000);
    // No last connection for an administrator.
    QCOMPARE(m_env->lireStocke(QStringLiteral("utilisateurs/") + uid)
                 ->valeur(QStringLiteral("derniere_connexion")),
             Valeur(ancienneConnexion));
}

// The last-connection batch refused (the employee is suspended in one of his shops): the sign-in ends
// signed in, with no message.
void TestConnexion::echecApresConnexion()
{
    // One account works in two shops, active in the first and suspended in the second. Its profile
    // lists both, so the update of the last connection concerns both.
    const auto [email, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    const QString active = QStringLiteral("b-actif-") + uid;
    const QString suspendue = QStringLiteral("b-suspendu-") + uid;
    m_env->semer(QStringLiteral("utilisateurs/") + uid,
                 Carte{{QStringLiteral("email"), email},
                       {QStringLiteral("type_compte"), QStringLiteral("employe")},
                       {QStringLiteral("boutiques_ids"), Liste{Valeur(active), Valeur(suspendue)}}});
    // Gives each shop an owner other than this account and an employee entry under the account's
    // uid. Only the status in that entry differs between the two shops.
    for (const QString& boutique : {active, suspendue}) {
        m_env->semer(
            QStringLiteral("boutiques/") + boutique,
            Carte{{QStringLiteral("nom"), boutique}, {QStringLiteral("proprietaire_id"), "p-" + uid}});
        m_env->semer(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, uid),
                     Carte{{QStringLiteral("uid"), uid},
                           {QStringLiteral("statut"), boutique == active ? "actif" : "suspendu"},
                           {QStringLiteral("derniere_connexion"), ancienneConnexion}});
    }
    // The redirect may leave the screen while the sign-in still runs: the run is kept until it ends.
    m_retenues.push_back(std::make_unique<ApplicationEssai>());
    ApplicationEssai& app = *m_retenues.back();
    QPointer<LoginScreen> ecran = seConnecter(app, email, QStringLiteral("secret1"));
    QVERIFY(ecran);
    // The attempt is over when the form is enabled again or when the redirect has destroyed the
    // screen. Either outcome is accepted.
    QTRY_VERIFY_WITH_TIMEOUT(!ecran || estActif(ecran->findChild<QWidget*>(QStringLiteral("champEmail"))),
                             12000);
    QVERIFY(!ecran || texte(ecran, QStringLiteral("erreur")).isEmpty());
    // Unlike the accounts in comptesRefuses, this one keeps its session: the failed update does
    // not undo a successful sign-in.
    QCOMPARE(m_env->kit().auth().utilisateurActuel()->uid, uid);
}

void TestConnexion::motDePasseOublie()
{
    const QString email = m_env->nouveauCompte(QStringLiteral("secret1")).first;
    ApplicationEssai app;
    LoginScreen* ecran = nullptr;
    // Used directly here, without the lambda of seConnecter, because a test slot returns void.
    QTRY_VERIFY((ecran = app.ecran<LoginScreen>()));
    // Spaces alone must not pass for an address: the dialog opened from here still refuses to
    // send.
    saisirDans(ecran, QStringLiteral("champEmail"), QStringLiteral("   "));
    cliquerSur(ecran, QStringLiteral("lienMotDePasseOublie"));
    DialogueMotDePasseOublie* dialogue = nullptr;
    QTRY_VERIFY((dialogue = ecran->findChild<DialogueMotDePasseOublie*>()));
    cliquerSur(dialogue, QStringLiteral("boutonEnvoyer"));
    // Read at once without polling, so the refusal has to come within the click itself, before any
    // answer from the server.
    QCOMPARE(texte(dialogue, QStringLiteral("erreur")), QStringLiteral("Email obligatoire."));
    QVERIFY(dialogue->isVisible());
    capturerEcran(dialogue, QStringLiteral("comptes_mot_de_passe_oublie"));

    // The leading space checks that the address is trimmed before it is sent.
    saisirDans(dialogue, QStringLiteral("champEmail"), QStringLiteral(" ") + email);
    cliquerSur(dialogue, QStringLiteral("boutonEnvoyer"));
    // The confirmation appears in the message bar of the sign-in screen's window and depends on
    // the server's answer, so it is polled. The error text of the screen must stay empty.
    QTRY_COMPARE(messageBarre(ecran),
                 QStringLiteral("Email de réinitialisation envoyé, vérifiez votre boîte de réception."));
    QVERIFY(texte(ecran, QStringLiteral("erreur")).isEmpty());
}

// Last: the session signs a client out under the sign-in's profile wait, which then runs out after 10 s
// and signs out again.
void TestConnexion::compteClient()
{
    const auto [email, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    // A document under this collection marks the account as a client's. No profile is seeded in
    // "utilisateurs", so the sign-in's wait for one cannot be met.
    m_env->semer(QStringLiteral("comptes_clients/") + uid, Carte{{QStringLiteral("uid"), uid}});
    m_retenues.push_back(std::make_unique<ApplicationEssai>());
    ApplicationEssai& app = *m_retenues.back();
    QPointer<LoginScreen> ecran = seConnecter(app, email, QStringLiteral("secret1"));
    QVERIFY(ecran);
    // The kit may lose its session before the router has reacted, so the return to /login is
    // polled separately.
    QTRY_VERIFY_WITH_TIMEOUT(!m_env->kit().auth().utilisateurActuel(), 12000);
    QTRY_COMPARE(app.emplacement(), QStringLiteral("/login"));
}

// Widgets need a QApplication, which this main creates because Qt Widgets is in use.
QTEST_MAIN(TestConnexion)
#include "test_connexion.moc"
