/*
 * Drives the registration and shop creation screens through their real widgets, then reads the
 * stored documents to check what the application wrote. One environment, with its backend and its
 * cloud kit, serves the whole run, so accounts and shops pile up and each check stays with the uid
 * or shop id that its own test produced. Each test builds a new ApplicationEssai; those that begin
 * at shop creation go through a helper that signs in a user with a profile but no shop. Control
 * then runs from clicks to an asynchronous write and a redirect, which is why results are polled
 * with the QTRY macros while purely local refusals are compared at once.
 */
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/session/user_repository.h"
#include "app/presentation/providers/session/user_providers.h"
#include "app/presentation/screens/boutique/deconnexion_ecran.h"
#include "app/presentation/screens/comptes/create_shop_screen.h"
#include "app/presentation/screens/comptes/register_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "environnement_comptes.h"
#include "platform/cloud/joignabilite.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// Qt Test runs the private slots in declaration order and calls a slot ending in _data first to
// fill the rows of its namesake. cleanup runs after each test function and also after each data
// row.
class TestInscriptionBoutique final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void inscriptionPuisCreation();
    void erreursInscription_data();
    void erreursInscription();
    void serveurInjoignable();
    void ecritureProfilEchouee();
    void champsObligatoires_data();
    void champsObligatoires();
    void paysReinitialiseDeviseEtLangue();
    void deconnexionDepuisLaCreation();
    void parrainage_data();
    void parrainage();

private:
    // A signed-in owner without shop, shown the shop creation screen.
    CreateShopScreen* ouvrirCreation(ApplicationEssai& app, QString* uid = nullptr);
    // Gives the id of the activity sector with exactly this name, or an empty string when none
    // matches.
    QString secteurNomme(const QString& nom);
    // Gives the shop ids listed in the user's document, in stored order. The document must exist,
    // because the result of the read is dereferenced without a check.
    QStringList boutiquesDe(const QString& uid);

    // Shared by all tests of the class and built once. A test that stops the backend has to start
    // it again, since the next test uses the same one.
    std::unique_ptr<EnvironnementComptes> m_env;
};

void TestInscriptionBoutique::initTestCase()
{
    m_env = std::make_unique<EnvironnementComptes>();
}

void TestInscriptionBoutique::cleanup()
{
    // Runs after a failed test too, so the next application starts signed out. The first test
    // relies on such a start when it expects /login.
    m_env->deconnecter();
}

QString TestInscriptionBoutique::secteurNomme(const QString& nom)
{
    // Sector ids belong to the seeded data and are not written in the tests, so the expected id is
    // found by scanning the names.
    for (const QString& id : m_env->idsDe(QStringLiteral("secteurs_activite")))
        if (m_env->lireStocke(QStringLiteral("secteurs_activite/") + id)->valeur(QStringLiteral("nom")) ==
            Valeur(nom))
            return id;
    return QString();
}

QStringList TestInscriptionBoutique::boutiquesDe(const QString& uid)
{
    QStringList ids;
    // Kept in a named value so that it lives through the loop; the document read by lireStocke is
    // a temporary that is gone at the end of this statement.
    const Valeur liste =
        m_env->lireStocke(QStringLiteral("utilisateurs/") + uid)->valeur(QStringLiteral("boutiques_ids"));
    for (const Valeur& v : liste.liste())
        ids.append(v.versTexte());
    return ids;
}

// Signs in a new account, writes its owner profile without any shop and navigates to the creation
// form. Gives null when the screen does not appear in time, so callers check the pointer before
// using it. The application must already exist, because its container supplies the repository that
// writes the profile.
CreateShopScreen* TestInscriptionBoutique::ouvrirCreation(ApplicationEssai& app, QString* uid)
{
    // The pair holds the email and the uid. The password given here has to be the one used for the
    // sign-in below.
    const auto [email, nouveau] = m_env->nouveauCompte(QStringLiteral("secret1"));
    attendre(m_env->kit().auth().connecter(email, QStringLiteral("secret1")));
    attendre(app.conteneur()
                 .lire(userRepositoryProvider)
                 ->creerProfilProprietaire(email, QStringLiteral("Awa"), QString(), nouveau));
    // The uid is handed out only on request; tests that never read the user's document pass
    // nothing.
    if (uid)
        *uid = nouveau;
    app.routeur().go(QStringLiteral("/creation-boutique"));
    CreateShopScreen* ecran = nullptr;
    // On failure QTRY_VERIFY runs a plain return, which does not compile in a function that
    // returns a pointer, hence the void lambda. The failure is recorded, but only the lambda is
    // left, and the function goes on to return null.
    [&] { QTRY_VERIFY((ecran = app.ecran<CreateShopScreen>())); }();
    return ecran;
}

// Follows a new owner from the login page to the dashboard, then compares the stored user and shop
// with what was typed, padding removed.
void TestInscriptionBoutique::inscriptionPuisCreation()
{
    ApplicationEssai app;
    QTRY_COMPARE(app.emplacement(), QStringLiteral("/login"));
    cliquerSur(app.ecranCourant(), QStringLiteral("lienInscription"));
    QTRY_VERIFY(app.ecran<RegisterScreen>());
    RegisterScreen* inscription = app.ecran<RegisterScreen>();

    const QString email = m_env->backend().nouvelEmail();
    // Email, password and name are typed with spaces around them. The stored email and name are
    // compared without them below, and the password is tested at the end by signing in.
    saisirDans(inscription, QStringLiteral("champEmail"), QStringLiteral("  ") + email + QStringLiteral(" "));
    saisirDans(inscription, QStringLiteral("champMotDePasse"), QStringLiteral(" secret1 "));
    saisirDans(inscription, QStringLiteral("champNom"), QStringLiteral("  Awa Ndiaye "));

    // The button has an action only while the box is ticked.
    auto* bouton = inscription->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"));
    QVERIFY(!bouton->aUneAction());
    cliquerSur(inscription, QStringLiteral("caseAcceptation"));
    QVERIFY(bouton->aUneAction());
    // Unticking and ticking again shows that the action follows the box in both directions. The
    // box must end ticked, or the click on the button further down would do nothing.
    cliquerSur(inscription, QStringLiteral("caseAcceptation"));
    QVERIFY(!bouton->aUneAction());
    cliquerSur(inscription, QStringLiteral("caseAcceptation"));
    capturerEcran(&app.fenetre(), QStringLiteral("comptes_inscription"));
    // The redirect replaces this screen and may destroy it. QPointer turns null in that case, so
    // the failure message below does not read a deleted widget.
    QPointer<RegisterScreen> garde(inscription);
    cliquerSur(inscription, QStringLiteral("boutonPrincipal"));

    // The second argument puts the screen's own error text in the test report when the redirect
    // does not come. Account creation and the profile write both come before the redirect, so the
    // wait is 10 s instead of the default 5 s.
    QTRY_VERIFY2_WITH_TIMEOUT(app.emplacement() == QStringLiteral("/creation-boutique"),
                              qPrintable(garde ? texte(garde, QStringLiteral("erreur")) : QString()), 10000);
    const QString uid = m_env->kit().auth().utilisateurActuel()->uid;
    const Carte utilisateur = m_env->lireStocke(QStringLiteral("utilisateurs/") + uid).value();
    QCOMPARE(utilisateur.valeur(QStringLiteral("email")), Valeur(email));
    QCOMPARE(utilisateur.valeur(QStringLiteral("nom")), Valeur(QStringLiteral("Awa Ndiaye")));
    // No phone was typed, and an empty text is expected. The shop's untouched address fields
    // further down are expected to be null instead.
    QCOMPARE(utilisateur.valeur(QStringLiteral("telephone")), Valeur(QString()));
    // The consent is a nested map inside the user document. The version is compared as a whole
    // string, so this expectation has to change together with the version the application records.
    QCOMPARE(utilisateur.valeur(QStringLiteral("consentement_rgpd"))
                 .carte()
                 .valeur(QStringLiteral("version_texte")),
             Valeur(QStringLiteral("[À REMPLACER PAR LE TEXTE LÉGAL DÉFINITIF] v0")));

    CreateShopScreen* creation = nullptr;
    // The location can change before the new screen can be found, so the screen gets its own wait.
    QTRY_VERIFY((creation = app.ecran<CreateShopScreen>()));
    auto* pays = creation->findChild<QComboBox*>(QStringLiteral("listePays"));
    auto* devises = creation->findChild<QComboBox*>(QStringLiteral("listeDevises"));
    auto* langues = creation->findChild<QComboBox*>(QStringLiteral("listeLangues"));
    // The form has to propose Cameroon, XAF and French without any choice by the user. Country and
    // currency are polled because their lists may fill after the screen appears; the language is
    // read once both are settled.
    QTRY_COMPARE(pays->currentText(), QStringLiteral("Cameroun"));
    QTRY_COMPARE(devises->currentData().toString(), QStringLiteral("XAF"));
    QCOMPARE(langues->currentData().toString(), QStringLiteral("fr"));
    saisirDans(creation, QStringLiteral("champNom"), QStringLiteral("  Boutique Marché Central "));
    choisirSecteur(creation, QStringLiteral("champSecteur"), QStringLiteral("Beauté & bien-être"));
    capturerEcran(&app.fenetre(), QStringLiteral("comptes_creation_boutique"));
    cliquerSur(creation, QStringLiteral("boutonPrincipal"));

    QTRY_COMPARE_WITH_TIMEOUT(app.emplacement(), QStringLiteral("/dashboard"), 10000);
    // The redirect may reach the dashboard before the creation has set the active shop.
    QTRY_VERIFY(app.conteneur().lire(activeBoutiqueIdProvider));
    const std::optional<QString> active = app.conteneur().lire(activeBoutiqueIdProvider);
    // The user's list must hold exactly one id, that of the active shop, which also shows that the
    // creation ran only once.
    QCOMPARE(boutiquesDe(uid), QStringList{*active});
    const Carte boutique = m_env->lireStocke(QStringLiteral("boutiques/") + *active).value();
    QCOMPARE(boutique.valeur(QStringLiteral("nom_enc")), Valeur(QStringLiteral("Boutique Marché Central")));
    QCOMPARE(boutique.valeur(QStringLiteral("secteur_id")),
             Valeur(secteurNomme(QStringLiteral("Beauté & bien-être"))));
    QCOMPARE(boutique.valeur(QStringLiteral("devise_code")), Valeur(QStringLiteral("XAF")));
    QCOMPARE(boutique.valeur(QStringLiteral("langue")), Valeur(QStringLiteral("fr")));
    QCOMPARE(boutique.valeur(QStringLiteral("pays")), Valeur(QStringLiteral("Cameroun")));
    QCOMPARE(boutique.valeur(QStringLiteral("pays_code")), Valeur(QStringLiteral("CM")));
    // Both checks count: the key has to be present in the document and its value has to be null,
    // so a blank optional field is written and not left out.
    for (const char* champ : {"region", "ville", "adresse_precise"}) {
        QVERIFY2(boutique.contient(QString::fromLatin1(champ)), champ);
        QVERIFY2(boutique.valeur(QString::fromLatin1(champ)).estNul(), champ);
    }
    QCOMPARE(boutique.valeur(QStringLiteral("proprietaire_uid")), Valeur(uid));
    // The creator is the only member of a new shop as well as its owner.
    QCOMPARE(boutique.valeur(QStringLiteral("membres_ids")), Valeur(Liste{Valeur(uid)}));
    // Only the type is checked, since the test cannot know the exact moment of the write.
    QVERIFY(boutique.valeur(QStringLiteral("date_creation")).estHorodatage());

    // The password was trimmed.
    m_env->deconnecter();
    // The password was typed as " secret1 " with spaces. Signing in with those spaces must fail,
    // and erreurDe turns that failure into a value the test can inspect instead of an exception
    // that ends it.
    QVERIFY(QCoro::waitFor(erreurDe(m_env->kit().auth().connecter(email, QStringLiteral(" secret1 "))))
                .exception);
    attendre(m_env->kit().auth().connecter(email, QStringLiteral("secret1")));
}

void TestInscriptionBoutique::erreursInscription_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("email déjà utilisé") << "deja@essai.fr"
                                        << "secret1"
                                        << "Cet email est déjà utilisé.";
    // "12345" has five characters, one below the minimum of six. The address is a fresh valid one,
    // so only the password can cause the refusal.
    QTest::newRow("mot de passe faible") << ""
                                         << "12345"
                                         << "Mot de passe trop faible (6 caractères min).";
    QTest::newRow("email invalide") << "pas-un-email"
                                    << "secret1"
                                    << "Email invalide.";
}

void TestInscriptionBoutique::erreursInscription()
{
    QFETCH(QString, email);
    QFETCH(QString, motDePasse);
    QFETCH(QString, attendu);
    // QFETCH makes local copies, so the marker can be overwritten. The new address is not empty,
    // so the next condition leaves it alone.
    if (email == QLatin1String("deja@essai.fr"))
        email = m_env->nouveauCompte(QStringLiteral("secret1")).first;
    if (email.isEmpty())
        email = m_env->backend().nouvelEmail();
    ApplicationEssai app;
    app.routeur().go(QStringLiteral("/register"));
    RegisterScreen* ecran = nullptr;
    QTRY_VERIFY((ecran = app.ecran<RegisterScreen>()));
    saisirDans(ecran, QStringLiteral("champEmail"), email);
    saisirDans(ecran, QStringLiteral("champMotDePasse"), motDePasse);
    cliquerSur(ecran, QStringLiteral("caseAcceptation"));
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    // Polled, because the refusal may need an answer from the backend. The expected texts are the
    // French messages shown to the user, not error codes.
    QTRY_COMPARE(texte(ecran, QStringLiteral("erreur")), attendu);
    QCOMPARE(app.emplacement(), QStringLiteral("/register"));
    // A refused registration must not sign anyone in, not even the owner of the account that
    // already uses the address.
    QVERIFY(!m_env->kit().auth().utilisateurActuel());
    // The fields keep what was typed.
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champEmail"))->texte(), email);
}

void TestInscriptionBoutique::serveurInjoignable()
{
    ApplicationEssai app;
    app.routeur().go(QStringLiteral("/register"));
    RegisterScreen* ecran = nullptr;
    QTRY_VERIFY((ecran = app.ecran<RegisterScreen>()));
    saisirDans(ecran, QStringLiteral("champEmail"), m_env->backend().nouvelEmail());
    saisirDans(ecran, QStringLiteral("champMotDePasse"), QStringLiteral("secret1"));
    cliquerSur(ecran, QStringLiteral("caseAcceptation"));
    // The backend stops only once the screen is open and filled in, so that the registration
    // request itself is what meets the dead server.
    m_env->backend().arreter();
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    // The failure is shown; it used to leave the screen silent.
    QTRY_VERIFY(texte(ecran, QStringLiteral("erreur")).startsWith(QStringLiteral("Serveur injoignable")));
    // Restarted before the two checks below: a failed QCOMPARE returns from the test, and the
    // tests that follow would find the shared backend stopped.
    m_env->backend().redemarrer();
    QCOMPARE(app.emplacement(), QStringLiteral("/register"));
    QVERIFY(!m_env->kit().auth().utilisateurActuel());
    // The next tests start with a kit that knows the server answers again.
    QTRY_VERIFY_WITH_TIMEOUT(m_env->kit().joignabilite().joignable(), 10000);
}

// Covers an account that was created while its profile was not: the screen has to stay, say so,
// and finish the job on a retry.
void TestInscriptionBoutique::ecritureProfilEchouee()
{
    ApplicationEssai app;
    app.routeur().go(QStringLiteral("/register"));
    RegisterScreen* ecran = nullptr;
    QTRY_VERIFY((ecran = app.ecran<RegisterScreen>()));
    // The backend goes away as soon as the account exists, before the user document is written.
    Abonnement coupure =
        m_env->kit().auth().fluxEtat().ecouter([this](const std::optional<UtilisateurCloud>& u) {
            // A state without a user is ignored. The backend stays up for the account creation and
            // stops when the first signed-in state arrives.
            if (u)
                m_env->backend().arreter();
        });
    const QString email = m_env->backend().nouvelEmail();
    saisirDans(ecran, QStringLiteral("champEmail"), email);
    saisirDans(ecran, QStringLiteral("champMotDePasse"), QStringLiteral("secret1"));
    saisirDans(ecran, QStringLiteral("champNom"), QStringLiteral("Awa"));
    cliquerSur(ecran, QStringLiteral("caseAcceptation"));
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    // Only the start of the message is compared, because the cause that follows depends on how the
    // write fails. The wait is 20 s, since this failure comes from a server that no longer
    // answers.
    QTRY_VERIFY_WITH_TIMEOUT(
        texte(ecran, QStringLiteral("erreur"))
            .startsWith(QStringLiteral("Le compte a été créé, mais l'enregistrement du profil "
                                       "a échoué : ")),
        20000);
    // Cancelled before the restart; a later state carrying the user would otherwise stop the
    // backend again during the retry.
    coupure.annuler();
    // The user is signed in by now, yet the redirect must not leave the registration page while
    // the profile is missing.
    QCOMPARE(app.emplacement(), QStringLiteral("/register"));
    QVERIFY(ecran->findChild<QWidget*>(QStringLiteral("reprise"))->isVisible());
    // The account already exists under this address, so the field is locked and the retry cannot
    // run with another one.
    QVERIFY(!ecran->findChild<AppTextField*>(QStringLiteral("champEmail"))->isEnabled());
    capturerEcran(&app.fenetre(), QStringLiteral("comptes_inscription_reprise"));
    // Read while the profile is still missing; the uid locates the document that the retry has to
    // write.
    const QString uid = m_env->kit().auth().utilisateurActuel()->uid;

    m_env->backend().redemarrer();
    // Nothing is typed again. The name "Awa" checked below must come from what the screen kept
    // from the first attempt.
    cliquerSur(ecran, QStringLiteral("boutonReessayer"));
    QTRY_COMPARE_WITH_TIMEOUT(app.emplacement(), QStringLiteral("/creation-boutique"), 10000);
    QCOMPARE(m_env->lireStocke(QStringLiteral("utilisateurs/") + uid)->valeur(QStringLiteral("nom")),
             Valeur(QStringLiteral("Awa")));
}

void TestInscriptionBoutique::champsObligatoires_data()
{
    // Each row lacks exactly one of the two required inputs: three spaces count as no name
    // although a sector is chosen, and a valid name is not enough without a sector.
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("avecSecteur");
    QTest::newRow("nom blanc") << "   " << true;
    QTest::newRow("sans secteur") << "Chez Awa" << false;
}

void TestInscriptionBoutique::champsObligatoires()
{
    QFETCH(QString, nom);
    QFETCH(bool, avecSecteur);
    ApplicationEssai app;
    QString uid;
    CreateShopScreen* ecran = ouvrirCreation(app, &uid);
    QVERIFY(ecran);
    saisirDans(ecran, QStringLiteral("champNom"), nom);
    if (avecSecteur)
        choisirSecteur(ecran, QStringLiteral("champSecteur"), QStringLiteral("Santé"));
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    // Compared without polling: the refusal has to be on screen as soon as the click returns.
    QCOMPARE(texte(ecran, QStringLiteral("erreur")),
             QStringLiteral("Le nom et le secteur sont obligatoires."));
    // An absence cannot be polled, as it would hold at once. The pause gives a creation started by
    // mistake 200 ms to write its shop before the list is read.
    QTest::qWait(200);
    QVERIFY(boutiquesDe(uid).isEmpty());
    QCOMPARE(app.emplacement(), QStringLiteral("/creation-boutique"));
}

// A user held on the creation form (no shop, none to join) signs out from its bar and reaches /login.
void TestInscriptionBoutique::deconnexionDepuisLaCreation()
{
    ApplicationEssai app;
    CreateShopScreen* ecran = ouvrirCreation(app);
    QVERIFY(ecran);
    cliquerSur(ecran, QStringLiteral("boutonDeconnexion"));
    // The sign-out has to be complete before the clock is moved, so that the delay counts from a
    // state without a user.
    QTRY_VERIFY(!m_env->kit().auth().utilisateurActuel());
    // The test application has its own clock, so the delay after a sign-out passes without real
    // waiting.
    app.horloge().avancer(std::chrono::milliseconds(delaiApresDeconnexionMs));
    QTRY_COMPARE(app.emplacement(), QStringLiteral("/login"));
}

// Checks that choosing a country overrides the currency and language picked before it, then that a
// shop created after such changes stores the last values.
void TestInscriptionBoutique::paysReinitialiseDeviseEtLangue()
{
    ApplicationEssai app;
    CreateShopScreen* ecran = ouvrirCreation(app);
    QVERIFY(ecran);
    auto* pays = ecran->findChild<QComboBox*>(QStringLiteral("listePays"));
    auto* devises = ecran->findChild<QComboBox*>(QStringLiteral("listeDevises"));
    auto* langues = ecran->findChild<QComboBox*>(QStringLiteral("listeLangues"));
    // The currencies load after the screen opens. findData gives -1 for a missing entry, and
    // setting that index would clear the selection instead of choosing USD.
    QTRY_VERIFY(devises->findData(QStringLiteral("USD")) >= 0);
    devises->setCurrentIndex(devises->findData(QStringLiteral("USD")));
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user.
    // Emitting it by hand makes the screen treat the change as such a choice; the other lists
    // below need the same.
    emit devises->activated(devises->currentIndex());
    langues->setCurrentIndex(langues->findData(QStringLiteral("en")));
    emit langues->activated(langues->currentIndex());
    QCOMPARE(devises->currentData().toString(), QStringLiteral("USD"));

    // France replaces both manual choices: USD becomes EUR and "en" becomes "fr".
    pays->setCurrentIndex(pays->findData(QStringLiteral("FR")));
    emit pays->activated(pays->currentIndex());
    QCOMPARE(devises->currentData().toString(), QStringLiteral("EUR"));
    QCOMPARE(langues->currentData().toString(), QStringLiteral("fr"));
    // Senegal's XOF is not among the active currencies: XAF.
    pays->setCurrentIndex(pays->findData(QStringLiteral("SN")));
    emit pays->activated(pays->currentIndex());
    QCOMPARE(devises->currentData().toString(), QStringLiteral("XAF"));

    saisirDans(ecran, QStringLiteral("champNom"), QStringLiteral("Dakar Shop"));
    saisirDans(ecran, QStringLiteral("champVille"), QStringLiteral(" Dakar "));
    choisirSecteur(ecran, QStringLiteral("champSecteur"), QStringLiteral("Services"));
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    QTRY_COMPARE_WITH_TIMEOUT(app.emplacement(), QStringLiteral("/dashboard"), 10000);
    QTRY_VERIFY(app.conteneur().lire(activeBoutiqueIdProvider));
    const Carte boutique =
        m_env->lireStocke(QStringLiteral("boutiques/") + *app.conteneur().lire(activeBoutiqueIdProvider))
            .value();
    // The shop stays in Senegal although its currency is XAF: the missing currency changes the
    // money, not the country.
    QCOMPARE(boutique.valeur(QStringLiteral("pays_code")), Valeur(QStringLiteral("SN")));
    QCOMPARE(boutique.valeur(QStringLiteral("pays")), Valeur(QStringLiteral("Sénégal")));
    QCOMPARE(boutique.valeur(QStringLiteral("devise_code")), Valeur(QStringLiteral("XAF")));
    // Typed as " Dakar " and stored trimmed, while the region that was left blank is null.
    QCOMPARE(boutique.valeur(QStringLiteral("ville")), Valeur(QStringLiteral("Dakar")));
    QVERIFY(boutique.valeur(QStringLiteral("region")).estNul());
}

void TestInscriptionBoutique::parrainage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // An unknown code does not undo the creation: the user still reaches the dashboard, and the
    // message reports both outcomes.
    QTest::newRow("code inconnu") << "INCONNU9"
                                  << "Boutique créée, mais parrainage échoué : Code de parrainage inconnu.";
    // The spaces around the code are part of the case; it must still match the stored "PARRAIN42".
    // An empty expected message means that the bar shows no text.
    QTest::newRow("code d'une boutique") << " PARRAIN42 "
                                         << "";
    QTest::newRow("sans code") << ""
                               << "";
}

void TestInscriptionBoutique::parrainage()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    // The sponsor belongs to another owner, "autre". Its id is in lower case and its code in upper
    // case, so the check below can tell that the new shop stores the id and not the code that was
    // typed.
    m_env->semer(QStringLiteral("boutiques/parrain42"),
                 Carte{{QStringLiteral("nom_enc"), QStringLiteral("Marraine")},
                       {QStringLiteral("proprietaire_uid"), QStringLiteral("autre")},
                       {QStringLiteral("code_parrain"), QStringLiteral("PARRAIN42")}});
    ApplicationEssai app;
    CreateShopScreen* ecran = ouvrirCreation(app);
    QVERIFY(ecran);
    saisirDans(ecran, QStringLiteral("champNom"), QStringLiteral("Filleule"));
    saisirDans(ecran, QStringLiteral("champCodeParrainage"), code);
    choisirSecteur(ecran, QStringLiteral("champSecteur"), QStringLiteral("Artisanat"));
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    QTRY_COMPARE_WITH_TIMEOUT(app.emplacement(), QStringLiteral("/dashboard"), 10000);
    // The redirect may reach the dashboard while the creation still sets the shop and its sponsor.
    QTRY_VERIFY(app.conteneur().lire(activeBoutiqueIdProvider));
    // The path is built after the active shop is known, because the id is made during the
    // creation.
    const QString chemin = QStringLiteral("boutiques/") + *app.conteneur().lire(activeBoutiqueIdProvider);
    // Polled, since the sponsor may be written after the active shop is set.
    if (code.trimmed() == QLatin1String("PARRAIN42"))
        QTRY_COMPARE(m_env->lireStocke(chemin)->valeur(QStringLiteral("parrain_boutique_id")),
                     Valeur(QStringLiteral("parrain42")));
    QTRY_COMPARE(messageBarre(&app.fenetre()), message);
    // Read again after the message check. For the unknown code, the message shows that the attempt
    // is over, so the missing sponsor field below is a final result and not an early look.
    const Carte boutique = m_env->lireStocke(chemin).value();
    QCOMPARE(boutique.valeur(QStringLiteral("nom_enc")), Valeur(QStringLiteral("Filleule")));
    if (code.trimmed() != QLatin1String("PARRAIN42"))
        QVERIFY(!boutique.contient(QStringLiteral("parrain_boutique_id")));
}

// The Q_OBJECT class is declared in a source file and not in a header, so the generated moc code
// is included here, after the class.
QTEST_MAIN(TestInscriptionBoutique)
#include "test_inscription_boutique.moc"
