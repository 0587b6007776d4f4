/*
 * Drives the create-collaborator form as a user would, by typing, ticking and clicking on widgets
 * found by object name, then checks the outcome in the backend's store. A test signs an account in
 * through the shared environment, calls ouvrir, waits for the shop list, fills the form and calls
 * creer. The local checks answer during the click and are compared at once, while whatever comes
 * from the backend is awaited with the QTRY macros. The environment lives through the whole run,
 * so documents pile up and tests keep apart with new owners, shops and e-mail addresses.
 */
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/create_employee_screen.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "environnement_boutique.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The create-collaborator form over the real backend: its checks before any call, what it sends (read
// back from the employee documents the backend makes), the backend's refusals and the access rule.
class TestCreateEmployeeScreen : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test gives these names a meaning: initTestCase runs once before the tests, cleanup after
    // each test function and each data row, and verifications_data supplies the rows of
    // verifications.
    void initTestCase();
    void cleanup();
    void verifications_data();
    void verifications();
    void sansBoutique();
    void creationDansLesBoutiquesCochees();
    void retoucheManuelleEfface();
    void refusDuServeur();
    void accesRestreint();

private:
    void ouvrir();
    void saisir(const QString& champ, const QString& texte);
    void cocher(const QString& nom);
    void creer();
    QString erreur() const;
    std::optional<Carte> employe(const QString& boutique, const QString& email);

    // Declaration order matters: members are destroyed in reverse, so the screen goes first and
    // the environment, whose kit and cache folder the container uses, goes last.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<CreateEmployeeScreen> m_ecran;
    // Raised before each use to build an address that no earlier test of the run has registered.
    int m_emails = 0;
};

void TestCreateEmployeeScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementBoutique>();
}

void TestCreateEmployeeScreen::cleanup()
{
    // The screen was built on a reference to the container, so it must go before it. The container
    // in turn was given the router as an override.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
}

void TestCreateEmployeeScreen::ouvrir()
{
    // The routes build empty labels because the router only serves to track the location; the
    // screen under test is created by hand below.
    std::vector<Route> routes;
    for (const char* motif : {"/employes", "/employes/nouveau"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/employes"));
    m_routeur->demarrer();
    // Pushed on top of /employes so that closing the form has a page to go back to, which is how a
    // test sees that it closed.
    m_routeur->push(QStringLiteral("/employes/nouveau"));
    // The container must exist before the screen and is new at each opening, with its own cache
    // file. The account has to be signed in by then, as the screen loads its shops for the current
    // user.
    m_conteneur = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    m_ecran = std::make_unique<CreateEmployeeScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

void TestCreateEmployeeScreen::saisir(const QString& champ, const QString& texte)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    // Typing adds to what is there, so the field is emptied first. Key events also go through the
    // line edit's own input handling, which setText would bypass.
    saisie->clear();
    QTest::keyClicks(saisie, texte);
}

void TestCreateEmployeeScreen::cocher(const QString& nom)
{
    // QAbstractButton covers check boxes and push buttons alike. The click toggles: a second call
    // on a ticked box unticks it, which the three-shop test relies on. A failed QVERIFY2 returns
    // from this helper only, and the calling test goes on.
    auto* c = m_ecran->findChild<QAbstractButton*>(nom);
    QVERIFY2(c, qPrintable(nom));
    c->click();
}

void TestCreateEmployeeScreen::creer()
{
    auto* consentement = m_ecran->findChild<QCheckBox*>(QStringLiteral("consentement"));
    // Clicked only when unticked, so that creer can be called twice in a row: a second click would
    // withdraw the consent and disable the button again.
    if (!consentement->isChecked())
        consentement->click();
    auto* bouton = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"));
    QVERIFY(bouton->isEnabled());
    QTest::mouseClick(bouton, Qt::LeftButton);
}

QString TestCreateEmployeeScreen::erreur() const
{
    const auto* l = m_ecran->findChild<QLabel*>(QStringLiteral("erreur"));
    // A message left in a hidden label counts as no error. isVisible also needs the parents to be
    // shown, hence the show() in ouvrir.
    return l->isVisible() ? l->text() : QString();
}

std::optional<Carte> TestCreateEmployeeScreen::employe(const QString& boutique, const QString& email)
{
    std::optional<Carte> trouve;
    // Looks through the documents stored below the shop and keeps those on an /employes/ path with
    // exactly this e-mail; should several match, the last one wins. The fields are copied out, so
    // the result stays usable after the visit to the server.
    m_env->session().backend().serveur().executer([&](ServeurBackend& s) {
        for (const DocumentStocke& d :
             s.magasin().descendants(QStringLiteral("talvo-essai"), QStringLiteral("boutiques/") + boutique))
            if (d.chemin.contains(QStringLiteral("/employes/")) &&
                d.champs.valeur(QStringLiteral("email")) == Valeur(email))
                trouve = d.champs;
    });
    return trouve;
}

void TestCreateEmployeeScreen::verifications_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<bool>("boutique");
    QTest::addColumn<QString>("message");
    // Each row breaks a single rule and keeps the other inputs valid, so the expected message can
    // only come from that rule. A name of three spaces counts as missing.
    QTest::newRow("nom vide") << "   "
                              << "a@exemple.com"
                              << "secret9" << true << "Le nom et l'email sont obligatoires.";
    QTest::newRow("email vide") << "Awa"
                                << "  "
                                << "secret9" << true << "Le nom et l'email sont obligatoires.";
    // Seven characters as typed but three once trimmed, so below the minimum of 6. Measured raw,
    // it would pass.
    QTest::newRow("mot de passe mesuré sans les espaces")
        << "Awa"
        << "a@exemple.com"
        << "  abc  " << true << "Le mot de passe doit contenir au moins 6 caractères.";
    QTest::newRow("aucune boutique cochée") << "Awa"
                                            << "a@exemple.com"
                                            << "secret9" << false << "Sélectionnez au moins une boutique.";
}

// Each check stops the creation with its message, before any call: no account is made.
void TestCreateEmployeeScreen::verifications()
{
    QFETCH(QString, nom);
    QFETCH(QString, email);
    QFETCH(QString, motDePasse);
    QFETCH(bool, boutique);
    QFETCH(QString, message);
    const QString id = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    ouvrir();
    // The shop boxes appear once the list has loaded, so the test runs the event loop until this
    // one is there.
    QTRY_VERIFY(m_ecran->findChild<QCheckBox*>(QStringLiteral("boutique_") + id));
    saisir(QStringLiteral("champNom"), nom);
    saisir(QStringLiteral("champEmail"), email);
    saisir(QStringLiteral("champMotDePasse"), motDePasse);
    if (boutique)
        cocher(QStringLiteral("boutique_") + id);
    auto* bouton = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"));
    QVERIFY(!bouton->isEnabled()); // until the consent is ticked
    creer();
    // Compared without waiting: the check has to answer within the click itself.
    QCOMPARE(erreur(), message);
    // Lets pending events run before the store is searched, so that work queued by the click gets
    // its turn.
    QTest::qWait(0);
    QVERIFY(!employe(id, email.trimmed()));
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/employes/nouveau"));
}

void TestCreateEmployeeScreen::sansBoutique()
{
    // A bare account, with neither a shop nor a user document seeded for it.
    m_env->session().connecterNouveauCompte();
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("aucuneBoutique")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("aucuneBoutique"))->text(),
             QStringLiteral("Aucune boutique trouvée."));
    saisir(QStringLiteral("champNom"), QStringLiteral("Awa"));
    saisir(QStringLiteral("champEmail"), QStringLiteral("awa.sans@exemple.com"));
    saisir(QStringLiteral("champMotDePasse"), QStringLiteral("secret9"));
    // The second round shows that a failed check leaves the form usable: creer itself verifies
    // that the button is still enabled.
    for (int essai = 0; essai < 2; ++essai) {
        creer();
        QCOMPARE(erreur(), QStringLiteral("Sélectionnez au moins une boutique."));
    }
}

// Three shops, ticked C, A, B then A unticked; "Acheteur" then "Vendeur": the account is made in C and
// B only, in that order, with the roles in selection order, their presets, and blank optional fields
// as null; the dialog's OK closes the view.
void TestCreateEmployeeScreen::creationDansLesBoutiquesCochees()
{
    const QString a = m_env->nouveauProprietaire(QStringLiteral("Alpha"));
    const QString proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    // These two shops are not added to the owner's user document, yet the form must list them; the
    // owner is in their member lists.
    const QString b = m_env->nouvelleBoutique(proprietaire, QStringLiteral("Bêta"), {proprietaire});
    const QString c = m_env->nouvelleBoutique(proprietaire, QStringLiteral("Gamma"), {proprietaire});
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QCheckBox*>(QStringLiteral("boutique_") + c));
    auto* roles = m_ecran->findChild<QWidget*>(QStringLiteral("sectionRoles"));
    // The roles stay hidden until a shop is ticked, as the check after the loop shows.
    QVERIFY(!roles->isVisible());
    const QString email = QStringLiteral("moussa.%1@exemple.com").arg(++m_emails);
    // Name, e-mail and password get stray spaces on purpose. The stored document is later looked
    // up by the address without its space, so the lookup fails if the form does not trim it.
    saisir(QStringLiteral("champNom"), QStringLiteral("  Moussa Kane "));
    saisir(QStringLiteral("champEmail"), QStringLiteral(" ") + email);
    saisir(QStringLiteral("champMotDePasse"), QStringLiteral(" secret9 "));
    cocher(QStringLiteral("sectionAvancee"));
    saisir(QStringLiteral("champMatricule"), QStringLiteral("   "));
    // Ticking order differs from creation order. Unticking a then leaves c, b, and that is the
    // order expected in boutiques_ids.
    for (const QString& id : {c, a, b})
        cocher(QStringLiteral("boutique_") + id);
    QVERIFY(roles->isVisible());
    cocher(QStringLiteral("boutique_") + a);
    cocher(QStringLiteral("role_acheteur"));
    cocher(QStringLiteral("role_vendeur"));
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("reinitialiserRoles"))->isVisible());
    // Delivers posted events, such as pending layout requests, so that the capture shows the
    // finished form.
    QCoreApplication::sendPostedEvents();
    capturerEcran(m_ecran.get(), QStringLiteral("create_employee_screen"));
    creer();
    QDialog* dialogue = nullptr;
    // The assignment sits inside the condition so that the search is repeated at each try; the
    // dialog only appears after the backend has answered.
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueCollaborateurAjoute"))));
    QVERIFY(dialogue->findChild<QLabel*>(QStringLiteral("texteAvis"))
                ->text()
                .startsWith(QStringLiteral("Si cette adresse correspond déjà à un compte TALVO")));
    QTest::keyClick(dialogue, Qt::Key_Escape); // only its button closes it
    QVERIFY(dialogue->isVisible());
    dialogue->findChild<QPushButton*>(QStringLiteral("boutonOk"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/employes"));

    QVERIFY(!employe(a, email));
    // Built with the same function and from an empty map, so the test checks that the form applies
    // both roles, not what a preset contains.
    const Carte permissions =
        permissionsDepuisRoles({QStringLiteral("acheteur"), QStringLiteral("vendeur")}, permissionsVides());
    // The account has one employee document per ticked shop, and both must carry the same values,
    // including the full shop list.
    for (const QString& id : {c, b}) {
        const std::optional<Carte> e = employe(id, email);
        QVERIFY2(e, qPrintable(id));
        QCOMPARE(e->valeur(QStringLiteral("nom")), Valeur("Moussa Kane"));
        QCOMPARE(e->valeur(QStringLiteral("boutiques_ids")), Valeur(listeTextes({c, b})));
        QCOMPARE(e->valeur(QStringLiteral("role_label")), Valeur("Acheteur, Vendeur"));
        QCOMPARE(e->valeur(QStringLiteral("permissions")), Valeur(permissions));
        // Valeur() is null. The staff number was typed as three spaces and the address left
        // untouched: both must end up null.
        QCOMPARE(e->valeur(QStringLiteral("matricule")), Valeur());
        QCOMPARE(e->valeur(QStringLiteral("adresse")), Valeur());
        QCOMPARE(e->valeur(QStringLiteral("telephone")), Valeur(""));
    }
}

// A role, then a tick by hand: no role label, the edited map.
void TestCreateEmployeeScreen::retoucheManuelleEfface()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Delta"));
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QCheckBox*>(QStringLiteral("boutique_") + boutique));
    const QString email = QStringLiteral("fatou.%1@exemple.com").arg(++m_emails);
    saisir(QStringLiteral("champNom"), QStringLiteral("Fatou"));
    saisir(QStringLiteral("champEmail"), email);
    saisir(QStringLiteral("champMotDePasse"), QStringLiteral("secret9"));
    cocher(QStringLiteral("sectionAvancee"));
    saisir(QStringLiteral("champAdresse"), QStringLiteral(" Rue 3 "));
    cocher(QStringLiteral("boutique_") + boutique);
    cocher(QStringLiteral("role_vendeur"));
    // The expected map starts from the seller preset and then gets the same single change as the
    // form.
    Carte attendue = permissionsDepuisRoles({QStringLiteral("vendeur")}, permissionsVides());
    auto* caseAction = m_ecran->findChild<QCheckBox*>(QStringLiteral("permission_stock_voir_stock"));
    QVERIFY(caseAction);
    // The preset's value is read rather than assumed, so the test holds either way: if it is true
    // the click must store false, and the reverse.
    const bool avant =
        attendue.valeur(QStringLiteral("stock")).carte().valeur(QStringLiteral("voir_stock")).versBooleen();
    caseAction->click();
    // The inner map is edited as a copy, so it has to be inserted again under its key for attendue
    // to change.
    Carte stock = attendue.valeur(QStringLiteral("stock")).carte();
    stock.inserer(QStringLiteral("voir_stock"), !avant);
    attendue.inserer(QStringLiteral("stock"), stock);
    // The edited rights no longer match a role, so there is nothing to reset and the button goes
    // away.
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("reinitialiserRoles"))->isVisible());
    creer();
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueCollaborateurAjoute"))));
    dialogue->findChild<QPushButton*>(QStringLiteral("boutonOk"))->click();
    // Read without waiting: the success dialog has already shown up, so the employee document must
    // be there.
    const std::optional<Carte> e = employe(boutique, email);
    QVERIFY(e);
    QCOMPARE(e->valeur(QStringLiteral("role_label")), Valeur());
    QCOMPARE(e->valeur(QStringLiteral("permissions")), Valeur(attendue));
    QCOMPARE(e->valeur(QStringLiteral("adresse")), Valeur("Rue 3"));
}

// The owner's own e-mail has an account without employee document: the backend's message in red, the
// form usable again.
void TestCreateEmployeeScreen::refusDuServeur()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Epsilon"));
    // nouveauProprietaire returns the shop id, so the owner's uid is taken from the kit while the
    // owner is still signed in.
    const QString proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QCheckBox*>(QStringLiteral("boutique_") + boutique));
    saisir(QStringLiteral("champNom"), QStringLiteral("Moi"));
    saisir(QStringLiteral("champEmail"), m_env->session().emailDe(proprietaire));
    saisir(QStringLiteral("champMotDePasse"), QStringLiteral("secret9"));
    cocher(QStringLiteral("boutique_") + boutique);
    creer();
    // Awaited, unlike the local checks: the input is valid, so the call is made and the refusal
    // comes back from the backend.
    QTRY_COMPARE(erreur(), QStringLiteral("Cette adresse appartient à un compte qui ne peut pas recevoir "
                                          "d'invitation de collaborateur."));
    // The main button must come back, the name field accept input and the location stay put, so
    // the user can correct the address and try again.
    QTRY_VERIFY(estVisible(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"))));
    QVERIFY(m_ecran->findChild<AppTextField*>(QStringLiteral("champNom"))->isEnabled());
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/employes/nouveau"));
}

void TestCreateEmployeeScreen::accesRestreint()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Zêta"));
    // An empty permission map, and the employee becomes the signed-in account, so the form below
    // opens for someone without rights.
    m_env->nouvelEmploye(boutique, Carte());
    // Members hold every right: this employee is only an employee.
    Carte doc = *m_env->session().lireStocke(QStringLiteral("boutiques/") + boutique);
    // The member list is cut down to the owner taken from the document itself; the other fields
    // read from the store are written back unchanged.
    doc.inserer(QStringLiteral("membres_ids"), Liste{doc.valeur(QStringLiteral("proprietaire_uid"))});
    m_env->session().semer(QStringLiteral("boutiques/") + boutique, doc);
    ouvrir();
    // Possible only after ouvrir, which creates the container. The screen is already shown, so it
    // has to react to the change of active shop.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    // The title stays while the form is hidden. The consent box still exists as a widget, so its
    // visibility is checked, not its absence.
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("titreBarre"))->text(),
             QStringLiteral("Nouveau collaborateur"));
    QVERIFY(!m_ecran->findChild<QCheckBox*>(QStringLiteral("consentement"))->isVisible());
}

// Supplies main with an application object and runs the slots. The class is declared in a source
// file, so its generated moc code has to be included below.
QTEST_MAIN(TestCreateEmployeeScreen)
#include "test_create_employee_screen.moc"
