/*
 * Tests two account screens against stored data: the shop reset, which passes through a warning, a
 * password check and the typing of the shop's name, and the password change on the profile page. A
 * helper seeds an owner with a shop, an article and a client, then signs the owner in; the tests
 * open a screen, act on its widgets and read both the messages and the stored documents. The
 * backend is shared by the whole run, so each test works with a new account, and signing out
 * between tests keeps one user's session from reaching the next. Refusals decided on the screen
 * are compared at once, while backend answers are polled.
 */
#include <QLabel>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/comptes/my_profile_screen.h"
#include "app/presentation/screens/comptes/reinitialiser_boutique_screen.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "environnement_comptes.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// The accented capitals matter: the reset test types variants without accents or capitals and
// expects them to be refused.
const QString nomBoutique = QStringLiteral("Épicerie Étoile");

} // namespace

class TestReinitialisationProfil final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reinitialisation();
    void boutiqueSansNom();
    void reserveAuProprietaire();
    void sansBoutiqueActive();
    void validationsProfil_data();
    void validationsProfil();
    void ancienMotDePasseIncorrect();
    void changementMotDePasse();
    void profilSansUtilisateur();

private:
    // A signed-in owner of one shop (with an article and a client); gives the shop id.
    QString proprietaireAvecBoutique(const std::optional<QString>& nom, QString* email = nullptr);
    ReinitialiserBoutiqueScreen* ouvrirReinitialisation(ApplicationEssai& app, const QString& boutique);
    MyProfileScreen* ouvrirProfil(ApplicationEssai& app);

    // Documents stay in it from test to test; shop ids are built from the uid of a new account so
    // that they do not collide.
    std::unique_ptr<EnvironnementComptes> m_env;
};

void TestReinitialisationProfil::initTestCase()
{
    m_env = std::make_unique<EnvironnementComptes>();
}

void TestReinitialisationProfil::cleanup()
{
    // Also runs after each row of validationsProfil, since each row signs in an account of its
    // own.
    m_env->deconnecter();
}

// Seeds the documents directly instead of going through the registration and creation screens, so
// these tests do not depend on them. Without a name, the shop has no "nom_enc" field at all, which
// is different from an empty one.
QString TestReinitialisationProfil::proprietaireAvecBoutique(const std::optional<QString>& nom,
                                                             QString* email)
{
    const auto [adresse, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    // For a uid "u1" the shop would be "b-u1", unique as long as the uid is.
    const QString boutique = QStringLiteral("b-") + uid;
    Carte champs{{QStringLiteral("proprietaire_uid"), uid},
                 {QStringLiteral("membres_ids"), Liste{Valeur(uid)}},
                 {QStringLiteral("secteur_id"), QStringLiteral("s1")}};
    if (nom)
        champs.inserer(QStringLiteral("nom_enc"), *nom);
    m_env->semer(QStringLiteral("boutiques/") + boutique, champs);
    // The article and the client are what a reset has to delete, while the shop document above
    // them has to survive it.
    m_env->semer(QStringLiteral("boutiques/%1/articles/a1").arg(boutique),
                 Carte{{QStringLiteral("nom"), "Savon"}});
    m_env->semer(QStringLiteral("boutiques/%1/clients/c1").arg(boutique),
                 Carte{{QStringLiteral("nom"), "Awa"}});
    m_env->semer(QStringLiteral("utilisateurs/") + uid,
                 Carte{{QStringLiteral("email"), adresse},
                       {QStringLiteral("type_compte"), QStringLiteral("proprietaire")},
                       {QStringLiteral("boutiques_ids"), Liste{Valeur(boutique)}}});
    // The sign-in comes last, so the user and shop documents already exist when an application
    // first sees the user.
    attendre(m_env->kit().auth().connecter(adresse, QStringLiteral("secret1")));
    if (email)
        *email = adresse;
    return boutique;
}

ReinitialiserBoutiqueScreen* TestReinitialisationProfil::ouvrirReinitialisation(ApplicationEssai& app,
                                                                                const QString& boutique)
{
    // The active shop is set before the navigation, because without one the screen stays on its
    // loading indicator, as sansBoutiqueActive shows. The caller must already have signed in a
    // user.
    app.conteneur().ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    app.routeur().go(QStringLiteral("/reinitialiser-boutique"));
    ReinitialiserBoutiqueScreen* ecran = nullptr;
    // The lambda gives QTRY_VERIFY a void function to return from. When the screen does not
    // appear, the failure is recorded and null is returned for the caller to check.
    [&] { QTRY_VERIFY((ecran = app.ecran<ReinitialiserBoutiqueScreen>())); }();
    return ecran;
}

// Takes the owner through all three steps, with the refusals met at the second and third, and then
// checks what the reset removes and what it keeps.
void TestReinitialisationProfil::reinitialisation()
{
    const QString boutique = proprietaireAvecBoutique(nomBoutique);
    ApplicationEssai app;
    ReinitialiserBoutiqueScreen* ecran = ouvrirReinitialisation(app, boutique);
    QVERIFY(ecran);
    QTRY_VERIFY(visible(ecran, QStringLiteral("etapeAvertissement")));
    capturerEcran(&app.fenetre(), QStringLiteral("comptes_reinitialisation_avertissement"));
    cliquerSur(ecran, QStringLiteral("boutonComprendre"));
    QTRY_COMPARE(ecran->etape(), 2);

    cliquerSur(ecran, QStringLiteral("boutonReauthentifier"));
    // An empty password is refused on the spot, so no polling is needed. The wrong password
    // further down is polled because the backend has to judge it.
    QCOMPARE(texte(ecran, QStringLiteral("erreur")), QStringLiteral("Le mot de passe est requis."));
    saisirDans(ecran, QStringLiteral("champMotDePasse"), QStringLiteral("mauvais1"));
    cliquerSur(ecran, QStringLiteral("boutonReauthentifier"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("erreur")), QStringLiteral("Mot de passe incorrect."));
    // A wrong password leaves the user on the second step, free to try again.
    QCOMPARE(ecran->etape(), 2);
    saisirDans(ecran, QStringLiteral("champMotDePasse"), QStringLiteral("secret1"));
    cliquerSur(ecran, QStringLiteral("boutonReauthentifier"));
    QTRY_COMPARE(ecran->etape(), 3);
    // Passing the step must also clear the earlier "Mot de passe incorrect." message.
    QVERIFY(texte(ecran, QStringLiteral("erreur")).isEmpty());
    QCOMPARE(texte(ecran, QStringLiteral("texteConfirmation")),
             QStringLiteral("Pour confirmer, tapez le nom exact de votre boutique : \"") + nomBoutique +
                 QStringLiteral("\""));

    // One variant differs by its capitals and the other by its accents, so the comparison has to
    // be sensitive to both.
    for (const QString& faux : {QStringLiteral("épicerie étoile"), QStringLiteral("Epicerie Etoile")}) {
        saisirDans(ecran, QStringLiteral("champNomBoutique"), faux);
        cliquerSur(ecran, QStringLiteral("boutonReinitialiser"));
        QCOMPARE(texte(ecran, QStringLiteral("erreur")),
                 QStringLiteral("Le nom saisi ne correspond pas exactement au nom de votre boutique."));
    }
    // The refused names must not have deleted anything.
    QVERIFY(m_env->lireStocke(QStringLiteral("boutiques/%1/articles/a1").arg(boutique)));

    // Spaces around the name are ignored, although everything between them has to match exactly.
    saisirDans(ecran, QStringLiteral("champNomBoutique"),
               QStringLiteral("  ") + nomBoutique + QStringLiteral(" "));
    capturerEcran(&app.fenetre(), QStringLiteral("comptes_reinitialisation_confirmation"));
    cliquerSur(ecran, QStringLiteral("boutonReinitialiser"));
    QTRY_COMPARE_WITH_TIMEOUT(app.emplacement(), QStringLiteral("/dashboard"), 10000);
    // The message must be there as soon as the dashboard is reached, hence no polling.
    QCOMPARE(messageBarre(&app.fenetre()), QStringLiteral("Boutique réinitialisée avec succès."));
    // The reset empties the shop without closing it: the same shop stays active.
    QCOMPARE(app.conteneur().lire(activeBoutiqueIdProvider), std::optional<QString>(boutique));
    QVERIFY(!m_env->lireStocke(QStringLiteral("boutiques/%1/articles/a1").arg(boutique)));
    QVERIFY(!m_env->lireStocke(QStringLiteral("boutiques/%1/clients/c1").arg(boutique)));
    // The shop document itself is kept, with its name and its sector unchanged.
    const Carte gardee = m_env->lireStocke(QStringLiteral("boutiques/") + boutique).value();
    QCOMPARE(gardee.valeur(QStringLiteral("nom_enc")), Valeur(nomBoutique));
    QCOMPARE(gardee.valeur(QStringLiteral("secteur_id")), Valeur(QStringLiteral("s1")));
}

// A shop without a name cannot be reset, whatever is typed at the last step.
void TestReinitialisationProfil::boutiqueSansNom()
{
    const QString boutique = proprietaireAvecBoutique(std::nullopt);
    ApplicationEssai app;
    ReinitialiserBoutiqueScreen* ecran = ouvrirReinitialisation(app, boutique);
    QVERIFY(ecran);
    QTRY_VERIFY(visible(ecran, QStringLiteral("etapeAvertissement")));
    cliquerSur(ecran, QStringLiteral("boutonComprendre"));
    QTRY_COMPARE(ecran->etape(), 2);
    saisirDans(ecran, QStringLiteral("champMotDePasse"), QStringLiteral("secret1"));
    cliquerSur(ecran, QStringLiteral("boutonReauthentifier"));
    QTRY_COMPARE(ecran->etape(), 3);
    QCOMPARE(texte(ecran, QStringLiteral("texteConfirmation")),
             QStringLiteral("Pour confirmer, tapez le nom exact de votre boutique : \"\""));
    // The empty entry is the case that matters: it equals the missing name shown between the
    // quotes, and a plain comparison would let it through. "Boutique" checks that no default name
    // is accepted either.
    for (const QString& saisie : {QString(), QStringLiteral("Boutique")}) {
        saisirDans(ecran, QStringLiteral("champNomBoutique"), saisie);
        cliquerSur(ecran, QStringLiteral("boutonReinitialiser"));
        QCOMPARE(texte(ecran, QStringLiteral("erreur")),
                 QStringLiteral("Le nom saisi ne correspond pas exactement au nom de votre boutique."));
    }
    QVERIFY(m_env->lireStocke(QStringLiteral("boutiques/%1/articles/a1").arg(boutique)));
}

// The helper only makes owners, so an employee is seeded by hand: the shop belongs to "autre", and
// the user is tied to it by a document under "employes".
void TestReinitialisationProfil::reserveAuProprietaire()
{
    const auto [email, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    const QString boutique = QStringLiteral("emp-") + uid;
    m_env->semer(
        QStringLiteral("boutiques/") + boutique,
        Carte{{QStringLiteral("nom_enc"), nomBoutique}, {QStringLiteral("proprietaire_uid"), "autre"}});
    m_env->semer(
        QStringLiteral("boutiques/%1/employes/%2").arg(boutique, uid),
        Carte{{QStringLiteral("uid"), uid}, {QStringLiteral("boutiques_ids"), Liste{Valeur(boutique)}}});
    attendre(m_env->kit().auth().connecter(email, QStringLiteral("secret1")));
    ApplicationEssai app;
    ReinitialiserBoutiqueScreen* ecran = ouvrirReinitialisation(app, boutique);
    QVERIFY(ecran);
    QTRY_VERIFY(visible(ecran, QStringLiteral("reserveProprietaire")));
    QCOMPARE(texte(ecran, QStringLiteral("reserveProprietaire")),
             QStringLiteral("— Réservé au propriétaire —"));
    // The notice has to replace the reset steps, so the button that starts them must not be
    // visible.
    QVERIFY(!visible(ecran, QStringLiteral("boutonComprendre")));
}

void TestReinitialisationProfil::sansBoutiqueActive()
{
    // The returned id is dropped on purpose: the owner has a shop, but the test makes none active.
    proprietaireAvecBoutique(nomBoutique);
    ApplicationEssai app;
    app.routeur().go(QStringLiteral("/reinitialiser-boutique"));
    ReinitialiserBoutiqueScreen* ecran = nullptr;
    QTRY_VERIFY((ecran = app.ecran<ReinitialiserBoutiqueScreen>()));
    // The loading indicator is expected to stay, so the pause gives the screen time to move on by
    // mistake before the checks.
    QTest::qWait(200);
    QVERIFY(visible(ecran, QStringLiteral("indicateurChargement")));
    QVERIFY(!visible(ecran, QStringLiteral("etapeAvertissement")));
    QVERIFY(!visible(ecran, QStringLiteral("reserveProprietaire")));
}

// Needs a signed-in user, as the redirect keeps others away from this page. Gives null when the
// screen does not appear.
MyProfileScreen* TestReinitialisationProfil::ouvrirProfil(ApplicationEssai& app)
{
    app.routeur().go(QStringLiteral("/mon-profil"));
    MyProfileScreen* ecran = nullptr;
    [&] { QTRY_VERIFY((ecran = app.ecran<MyProfileScreen>())); }();
    return ecran;
}

void TestReinitialisationProfil::validationsProfil_data()
{
    QTest::addColumn<QString>("ancien");
    QTest::addColumn<QString>("nouveau");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("attendu");
    // An empty old or new password gives the message about required fields. An empty confirmation
    // does not, and is reported further down as a mismatch.
    QTest::newRow("ancien vide") << ""
                                 << "abcdef"
                                 << "abcdef"
                                 << "Tous les champs sont obligatoires.";
    QTest::newRow("nouveau vide") << "secret1"
                                  << ""
                                  << ""
                                  << "Tous les champs sont obligatoires.";
    // Five characters, one below the minimum, typed the same way twice so that only the length can
    // be refused.
    QTest::newRow("5 caractères") << "secret1"
                                  << "12345"
                                  << "12345"
                                  << "Le nouveau mot de passe doit contenir au moins 6 caractères.";
    QTest::newRow("confirmation vide") << "secret1"
                                       << "abcdef"
                                       << ""
                                       << "La confirmation ne correspond pas au nouveau mot de passe.";
    // "abcdef " differs from "abcdef" only by its last space, so the passwords are compared
    // without trimming.
    QTest::newRow("confirmation différente") << "secret1"
                                             << "abcdef"
                                             << "abcdef "
                                             << "La confirmation ne correspond pas au nouveau mot de passe.";
}

void TestReinitialisationProfil::validationsProfil()
{
    QFETCH(QString, ancien);
    QFETCH(QString, nouveau);
    QFETCH(QString, confirmation);
    QFETCH(QString, attendu);
    proprietaireAvecBoutique(nomBoutique);
    ApplicationEssai app;
    MyProfileScreen* ecran = ouvrirProfil(app);
    QVERIFY(ecran);
    saisirDans(ecran, QStringLiteral("champAncien"), ancien);
    saisirDans(ecran, QStringLiteral("champNouveau"), nouveau);
    saisirDans(ecran, QStringLiteral("champConfirmation"), confirmation);
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    // Refused at once, on the screen: nothing was asked of the backend.
    QCOMPARE(texte(ecran, QStringLiteral("erreur")), attendu);
    // The button is still visible, so the screen has not gone into a waiting state.
    QVERIFY(visible(ecran, QStringLiteral("boutonPrincipal")));
}

void TestReinitialisationProfil::ancienMotDePasseIncorrect()
{
    QString email;
    proprietaireAvecBoutique(nomBoutique, &email);
    ApplicationEssai app;
    MyProfileScreen* ecran = ouvrirProfil(app);
    QVERIFY(ecran);
    saisirDans(ecran, QStringLiteral("champAncien"), QStringLiteral("mauvais1"));
    saisirDans(ecran, QStringLiteral("champNouveau"), QStringLiteral("nouveau1"));
    saisirDans(ecran, QStringLiteral("champConfirmation"), QStringLiteral("nouveau1"));
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    // Polled, since only the backend can tell that the old password is wrong; the new one is long
    // enough and confirmed, so the local checks let it pass.
    QTRY_COMPARE(texte(ecran, QStringLiteral("erreur")), QStringLiteral("Ancien mot de passe incorrect."));
    // The new password stays in its field after the refusal, so only the old one has to be
    // corrected.
    QCOMPARE(ecran->findChild<AppTextField*>(QStringLiteral("champNouveau"))->texte(),
             QStringLiteral("nouveau1"));
    // Signing in again with the first password proves that the refused change altered nothing in
    // the account.
    m_env->deconnecter();
    attendre(m_env->kit().auth().connecter(email, QStringLiteral("secret1")));
}

void TestReinitialisationProfil::changementMotDePasse()
{
    QString email;
    proprietaireAvecBoutique(nomBoutique, &email);
    ApplicationEssai app;
    MyProfileScreen* ecran = ouvrirProfil(app);
    QVERIFY(ecran);
    QCOMPARE(texte(ecran, QStringLiteral("email")), email);
    saisirDans(ecran, QStringLiteral("champAncien"), QStringLiteral("secret1"));
    // Typed with the same spaces in both fields, so the confirmation matches; the sign-ins at the
    // end tell whether the spaces were kept.
    saisirDans(ecran, QStringLiteral("champNouveau"), QStringLiteral(" nouveau1 "));
    saisirDans(ecran, QStringLiteral("champConfirmation"), QStringLiteral(" nouveau1 "));
    cliquerSur(ecran, QStringLiteral("boutonPrincipal"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("succes")), QStringLiteral("Mot de passe changé avec succès."));
    QVERIFY(texte(ecran, QStringLiteral("erreur")).isEmpty());
    // A success empties all three fields, so no password stays on the screen.
    for (const char* champ : {"champAncien", "champNouveau", "champConfirmation"})
        QVERIFY(ecran->findChild<AppTextField*>(QString::fromLatin1(champ))->texte().isEmpty());
    capturerEcran(&app.fenetre(), QStringLiteral("comptes_mon_profil"));

    // The spaces are part of the new password.
    m_env->deconnecter();
    // Registration trims the password but this screen does not: "nouveau1" without its spaces must
    // now be refused, and " nouveau1 " accepted.
    QVERIFY(
        QCoro::waitFor(erreurDe(m_env->kit().auth().connecter(email, QStringLiteral("nouveau1")))).exception);
    attendre(m_env->kit().auth().connecter(email, QStringLiteral(" nouveau1 ")));
}

void TestReinitialisationProfil::profilSansUtilisateur()
{
    // The redirect keeps a signed-out user on the public screens: the screen is shown on its own.
    Conteneur conteneur;
    // Built directly on a container, with no application or router. The container is declared
    // first, so it is destroyed after the screen that uses it.
    MyProfileScreen ecran(conteneur);
    ecran.show();
    QVERIFY(texte(&ecran, QStringLiteral("email")).isEmpty());
    // The three entries satisfy the checks made on the screen, so the error that follows can only
    // come from the missing user.
    saisirDans(&ecran, QStringLiteral("champAncien"), QStringLiteral("secret1"));
    saisirDans(&ecran, QStringLiteral("champNouveau"), QStringLiteral("nouveau1"));
    saisirDans(&ecran, QStringLiteral("champConfirmation"), QStringLiteral("nouveau1"));
    cliquerSur(&ecran, QStringLiteral("boutonPrincipal"));
    // The text is the generic error form, which includes the exception's own message, and not one
    // of the messages made for a wrong password.
    QTRY_COMPARE(texte(&ecran, QStringLiteral("erreur")),
                 QStringLiteral("Erreur : Exception: Aucun utilisateur connecté."));
}

QTEST_MAIN(TestReinitialisationProfil)
#include "test_reinitialisation_profil.moc"
