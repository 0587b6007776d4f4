#include <memory>
#include <mutex>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/reseau/admin_home_screen.h"
#include "app/presentation/screens/reseau/dialogue_retrait_correctif.h"
#include "app/presentation/screens/reseau/dialogues_reseau_admin.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// What the stand-in withdrawal functions answer and receive (on the backend's thread).
class ScenarioRetraits
{
public:
    // List and failure flag change under one lock, so a reload running on the backend's thread
    // can't see the new list with the old flag. Passing only a list also ends a simulated failure,
    // since echec defaults to false.
    void definirListe(QList<Carte> liste, bool echec = false)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_liste = std::move(liste);
        m_echec = echec;
    }
    // With the failure flag set the list is ignored and the call throws; the lock guard frees the
    // mutex on that path too. Otherwise each Carte is wrapped in a Valeur under the "retraits"
    // key, and an empty list still gives the key with an empty Liste.
    Valeur lister()
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        if (m_echec)
            throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Panne simulée."));
        Liste retraits;
        for (const Carte& c : m_liste)
            retraits.push_back(Valeur(c));
        return Carte{{"retraits", Valeur(retraits)}};
    }
    // Keeps the arguments as received, in order of arrival, so that index 0 is the first decision
    // of the test.
    void decider(const Carte& arguments)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_decisions.push_back(arguments);
    }
    // Returns a copy made under the lock: the test can index it while the backend's thread
    // appends. The copy is a temporary, so a caller that keeps an element must copy it out, as
    // retraits() does.
    std::vector<Carte> decisions() const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_decisions;
    }

private:
    // Guards the three fields below; mutable because decisions() is const and still has to lock.
    mutable std::mutex m_mutex;
    QList<Carte> m_liste;
    bool m_echec = false;
    std::vector<Carte> m_decisions;
};

namespace
{

// qobject_cast gives null both for a null pointer and for a widget that is not a button, so a
// missing button reads as an empty text and fails the comparison instead of crashing.
QString texteBouton(QWidget* racine, const QString& nom)
{
    auto* b = qobject_cast<QAbstractButton*>(visible(racine, nom));
    return b ? b->text() : QString();
}

// Types key by key rather than calling setText(), so the field reacts as it would to a user. The
// field is cleared first because keyClicks() adds to the text already there. A search field
// therefore sees an empty text, then each prefix of the value. champ is the object name of an
// AppTextField that must exist in the dialog.
void saisir(QWidget* dialogue, const QString& champ, const QString& valeur)
{
    QLineEdit* saisie = dialogue->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, valeur);
}

// The dialogs run their own checks while handling this click, so callers read "erreurDialogue"
// right after it without waiting. What needs the server comes later and has to be polled.
void confirmer(QWidget* dialogue)
{
    QTest::mouseClick(dialogue->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
}

// Without a type the "typeEntite" key is left out altogether, not stored as null. retraits() uses
// this for m2, to check what the screen falls back to.
Carte retrait(const char* acteurId, const char* mouvementId, Valeur montant, const char* type = nullptr)
{
    Carte c{{"acteurId", acteurId}, {"mouvementId", mouvementId}, {"montantEnc", std::move(montant)}};
    if (type)
        c.inserer(QStringLiteral("typeEntite"), Valeur(type));
    return c;
}

} // namespace

// The operators' home on the real backend: indicators, actors and their switch, pending withdrawals and
// their decisions, the menu, and the four operator dialogs with their validations and results.
class TestAdminHomeScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void indicateursEtActeurs();
    void indicateurIllisible();
    void retraits();
    void deuxChargementsEnEchec();
    void menu_data();
    void menu();
    void accesRestreint();
    void creationDActeur();
    void bonus();
    void parrainage();
    void retraitCorrectif();

private:
    void ouvrir(const Carte& revendications);
    void remplacerRetraits();
    void choisirMenu(const QString& cle);
    // Waits up to 10 seconds for a visible T under the screen and returns null if none shows,
    // which callers must check. The lambda stores its latest find in d, so d is the dialog that
    // ended the wait. A closed dialog that is still a child of the screen is hidden and doesn't
    // end the wait.
    template <typename T> T* dialogue()
    {
        T* d = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    d = m_ecran->findChild<T*>();
                    return d && d->isVisible();
                },
                10000))
            return nullptr;
        return d;
    }
    QString message() const;

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Shared with the container, which receives it as the value of appRouterProvider, so that the
    // test can read the location the screen navigated to.
    std::shared_ptr<Routeur> m_routeur;
    // Owned by m_fenetre through the Qt parent link: valid only from ouvrir() until cleanup()
    // resets the window, and never to be deleted here.
    AdminHomeScreen* m_ecran = nullptr;
    // Shared because the functions registered by remplacerRetraits() hold their own copy of the
    // pointer on the backend.
    std::shared_ptr<ScenarioRetraits> m_scenario;
};

// Builds a new environment for each test, so no test sees documents or replaced functions left by
// another. The seeded gaps matter: several expected texts and counts rest on the fields that are
// absent here.
void TestAdminHomeScreen::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    SessionBackend& s = m_env->session();
    // No "statut": d1 must show as "Actif" and offer "Désactiver". It is also the only actor of
    // type "dealer", so it is the one choice in the sponsorship dialog.
    s.semer(QStringLiteral("reseau/d1"),
            Carte{{"nom", "Dealer Un"}, {"type", "dealer"}, {"zone", "Littoral"}});
    // No "type": counted as "inconnu" and hidden by each type filter.
    s.semer(QStringLiteral("reseau/n1"), Carte{{"nom", "Sans type"}, {"statut", "actif"}});
    // A type without a label of its own, shown as the raw "grossiste", and the only actor that
    // starts inactive.
    s.semer(QStringLiteral("reseau/x1"),
            Carte{{"nom", "Grossiste"}, {"type", "grossiste"}, {"statut", "inactif"}});
    // The one inactive shop, and the one that already has a sponsor, which parrainage() needs for
    // its warning.
    s.semer(QStringLiteral("boutiques/b1"), Carte{{"nom_enc", "Épicerie"},
                                                  {"statut", "suspendu"},
                                                  {"dealer_parrain_id", "d0"},
                                                  {"wallet_enc", 100}});
    // Neither name nor status, and an empty sector: it counts as the active shop and its label
    // falls back to the id, "b2 — b2".
    s.semer(QStringLiteral("boutiques/b2"), Carte{{"secteur", ""}});
    m_scenario = std::make_shared<ScenarioRetraits>();
}

void TestAdminHomeScreen::cleanup()
{
    // The window goes first because the screen inside it was built on a reference to the
    // container.
    m_fenetre.reset();
    // Runs the event loop until the detached tasks have ended. They may still use the container,
    // the router or the backend, so the resets below must come after this wait.
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_routeur.reset();
    m_env.reset();
}

// Registers both functions under the names the screen calls, so they answer in place of the real
// ones. The work is handed to the server through executer(), because the registry belongs to the
// backend. Call it before ouvrir(): the first load of the screen already asks for the list.
void TestAdminHomeScreen::remplacerRetraits()
{
    m_env->session().backend().serveur().executer([scenario = m_scenario](ServeurBackend& b) {
        RegistreFonctions& f = b.services().fonctions();
        f.enregistrer(QStringLiteral("listerRetraitsEnAttente"),
                      [scenario](ContexteFonction&, const Valeur&) { return scenario->lister(); });
        f.enregistrer(QStringLiteral("validerRejeterRetrait"),
                      [scenario](ContexteFonction&, const Valeur& donnees) -> Valeur {
                          // Recorded before the answer goes out, so once the screen shows its
                          // message the decision can be read without waiting.
                          scenario->decider(donnees.carte());
                          return Carte();
                      });
    });
}

// Signs in, starts the router, then builds the container and the screen on them. Seeding and
// function replacement must be done before this call, as the screen loads its data once it is
// built. It returns without waiting for that load; the test has to poll for the first widget it
// needs.
void TestAdminHomeScreen::ouvrir(const Carte& revendications)
{
    m_env->session().connecterNouveauCompte(revendications);
    // Both pages are blank widgets: the tested screen is not created by the router, which only
    // serves to record where the screen navigates. Starting on "/admin" gives a stack of one
    // entry.
    m_routeur = std::make_shared<Routeur>(
        std::vector<Route>{
            {QStringLiteral("/admin"), [](const EtatNavigation&) { return new QWidget; }},
            {QStringLiteral("/admin/pays"), [](const EtatNavigation&) { return new QWidget; }}},
        QStringLiteral("/admin"));
    m_routeur->demarrer();
    m_conteneur = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_ecran = new AdminHomeScreen(*m_conteneur, m_fenetre.get());
    // The window has no layout, so the screen would not take its size by itself.
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
}

// Opens the menu and runs the entry whose object name is cle. A QVERIFY that fails here marks the
// test as failed but only leaves this helper; the caller goes on, and its own check of dialogue()
// then stops it.
void TestAdminHomeScreen::choisirMenu(const QString& cle)
{
    QTest::mouseClick(visible(m_ecran, QStringLiteral("menuAdministration")), Qt::LeftButton);
    QMenu* menu = m_ecran->findChild<QMenu*>(QStringLiteral("menuEntrees"));
    QVERIFY(menu);
    QAction* action = menu->findChild<QAction*>(cle);
    QVERIFY(action);
    // trigger() runs the action without a click on it, so the popup stays open and has to be
    // closed by hand before the test uses the dialog.
    action->trigger();
    menu->close();
}

// Empty while no message bar exists, so callers can start polling before the first message.
QString TestAdminHomeScreen::message() const
{
    auto* barre = m_fenetre->findChild<BarreMessage*>();
    return barre ? barre->texte() : QString();
}

// Shops counted by status, actors by type (raw when unknown, own card, only under "Tous"); an actor
// without status is active and "Désactiver" stores "inactif".
void TestAdminHomeScreen::indicateursEtActeurs()
{
    ouvrir(Carte{{"supra_admin", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("indicateursGlobaux")), 15000);
    // The indicators are folded at first: their header is visible, but the cards show only after
    // the click below.
    QVERIFY(!visible(m_ecran, QStringLiteral("indicateur_0")));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("indicateursGlobaux")), Qt::LeftButton);
    // Cards in screen order: shops, actors by type in the order they are met (d1, n1, x1), then
    // balances. b2 has no status and counts as active, b1 is "suspendu" and counts as inactive.
    // The balances are 0 because no platform document was seeded.
    const QStringList attendus{"Boutiques actives 1",
                               "Boutiques inactives 1",
                               "Dealer 1",
                               "inconnu 1",
                               "grossiste 1",
                               "Frais collectés 0",
                               "Solde supra-admin (Ovami) 0",
                               "Solde supra-admin (crédit Talvo) 0"};
    for (int i = 0; i < attendus.size(); ++i) {
        QWidget* carte = visible(m_ecran, QStringLiteral("indicateur_%1").arg(i));
        QVERIFY2(carte, qPrintable(attendus.at(i)));
        QCOMPARE(texte(carte, QStringLiteral("libelleIndicateur")) + QLatin1Char(' ') +
                     texte(carte, QStringLiteral("valeurIndicateur")),
                 attendus.at(i));
    }
    // The eight expected cards are numbered 0 to 7, so an eighth index would mean an extra
    // indicator.
    QVERIFY(!visible(m_ecran, QStringLiteral("indicateur_8")));

    QTRY_VERIFY(visible(m_ecran, QStringLiteral("acteur_d1")));
    QWidget* d1 = visible(m_ecran, QStringLiteral("acteur_d1"));
    QCOMPARE(texte(d1, QStringLiteral("typeActeur")), QStringLiteral("Dealer — Littoral"));
    QCOMPARE(texte(d1, QStringLiteral("statutActeur")), QStringLiteral("Actif"));
    QCOMPARE(texteBouton(d1, QStringLiteral("basculerStatut")), QStringLiteral("Désactiver"));
    QWidget* x1 = visible(m_ecran, QStringLiteral("acteur_x1"));
    QCOMPARE(texte(x1, QStringLiteral("typeActeur")), QStringLiteral("grossiste"));
    QCOMPARE(texte(x1, QStringLiteral("statutActeur")), QStringLiteral("Inactif"));
    QCOMPARE(texteBouton(x1, QStringLiteral("basculerStatut")), QStringLiteral("Activer"));
    // No withdrawal was seeded, so the whole section is absent, heading included.
    QVERIFY(!visible(m_ecran, QStringLiteral("titreRetraits")));
    capturerEcran(m_fenetre.get(), QStringLiteral("admin_home"));

    QTest::mouseClick(visible(m_ecran, QStringLiteral("filtre_dealer")), Qt::LeftButton);
    QTRY_VERIFY(!visible(m_ecran, QStringLiteral("acteur_x1")));
    QVERIFY(visible(m_ecran, QStringLiteral("acteur_d1")));
    // A missing type matches no filter: n1 disappears here, although the indicators do count it as
    // "inconnu".
    QVERIFY(!visible(m_ecran, QStringLiteral("acteur_n1")));
    // No seeded actor has this type, which brings up the empty-list text.
    QTest::mouseClick(visible(m_ecran, QStringLiteral("filtre_distributeur")), Qt::LeftButton);
    QTRY_VERIFY(visible(m_ecran, QStringLiteral("aucunActeur")));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("filtreTous")), Qt::LeftButton);
    QTRY_VERIFY(visible(m_ecran, QStringLiteral("acteur_x1")));

    // The card is looked up first and the button inside it, because the cards all use the same
    // button name.
    QTest::mouseClick(
        visible(visible(m_ecran, QStringLiteral("acteur_d1")), QStringLiteral("basculerStatut")),
        Qt::LeftButton);
    // Two separate waits: the first proves that the change reached the store, the second that the
    // card was refreshed from "Désactiver" to "Activer".
    QTRY_COMPARE_WITH_TIMEOUT(
        m_env->session().lireStocke(QStringLiteral("reseau/d1"))->valeur(QStringLiteral("statut")),
        Valeur("inactif"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(
        texteBouton(visible(m_ecran, QStringLiteral("acteur_d1")), QStringLiteral("basculerStatut")),
        QStringLiteral("Activer"), 10000);
    QVERIFY(!visible(m_ecran, QStringLiteral("erreurAdmin")));
}

// The balance is stored as the text "100", not as a number. The load refuses it instead of
// converting it, so the error line appears and even the header of the indicators stays away,
// though the shop and actor counts are readable.
void TestAdminHomeScreen::indicateurIllisible()
{
    m_env->session().semer(QStringLiteral("plateforme/compte_supra_admin"), Carte{{"wallet_enc", "100"}});
    ouvrir(Carte{{"admin_delegue", true}});
    QTRY_VERIFY_WITH_TIMEOUT(
        texte(m_ecran, QStringLiteral("erreurAdmin")).startsWith(u"Erreur indicateurs : "), 15000);
    QVERIFY(!visible(m_ecran, QStringLiteral("indicateursGlobaux")));
}

// Badges and names of the withdrawals; a decision reloads the list before its message; a failed reload
// keeps the old list with its error, and the message still shows.
void TestAdminHomeScreen::retraits()
{
    remplacerRetraits();
    // The three rows cover the cases of a withdrawal: a shop, an actor sent without a type, and an
    // actor that is not in the list. Amounts come in negative and are shown without sign or
    // decimals: -1200.4 gives "1200".
    const Carte boutique = retrait("b1", "m1", Valeur(-500), "boutique");
    const Carte acteur = retrait("d1", "m2", Valeur(-1200.4));
    const Carte inconnu = retrait("absent", "m3", Valeur(-7), "reseau");
    m_scenario->definirListe({boutique, acteur, inconnu});
    ouvrir(Carte{{"admin_delegue", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("retrait_m3")), 15000);
    // The names come from the list of actors, which may load after the withdrawals, so the row can
    // exist before its final text does.
    QTRY_COMPARE(texte(visible(m_ecran, QStringLiteral("retrait_m2")), QStringLiteral("titulaireRetrait")),
                 QStringLiteral("Dealer Un — d1"));
    // A shop shows its id alone and an actor shows name and id. For "absent" no actor is found, so
    // the id stands in for the name: "absent — absent".
    const QList<std::pair<const char*, QStringList>> lignes{
        {"retrait_m1", {"500", "Boutique", "b1"}},
        {"retrait_m2", {"1200", "Réseau", "Dealer Un — d1"}},
        {"retrait_m3", {"7", "Réseau", "absent — absent"}}};
    for (const auto& [nom, textes] : lignes) {
        QWidget* ligne = visible(m_ecran, QString::fromLatin1(nom));
        QCOMPARE(QStringList({texte(ligne, QStringLiteral("montantRetrait")),
                              texte(ligne, QStringLiteral("typeRetrait")),
                              texte(ligne, QStringLiteral("titulaireRetrait"))}),
                 textes);
    }
    capturerEcran(m_fenetre.get(), QStringLiteral("admin_home_retraits"));

    // Set before the click, because the decision triggers a reload that must already find m2 gone.
    m_scenario->definirListe({boutique, inconnu});
    QTest::mouseClick(visible(visible(m_ecran, QStringLiteral("retrait_m2")), QStringLiteral("approuver")),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Retrait validé."), 10000);
    // Checked without waiting: the list is reloaded before the message is shown, so the row must
    // be gone by now. Polling here would hide a change of that order.
    QVERIFY(!visible(m_ecran, QStringLiteral("retrait_m2")));
    QVERIFY(visible(m_ecran, QStringLiteral("retrait_m1")));
    const Carte decision = m_scenario->decisions().at(0);
    // m2 came without "typeEntite"; the screen fills in "reseau" in the decision it sends.
    QCOMPARE(decision.valeur(QStringLiteral("typeEntite")), Valeur("reseau"));
    QCOMPARE(decision.valeur(QStringLiteral("approuver")), Valeur(true));
    QCOMPARE(decision.valeur(QStringLiteral("mouvementId")), Valeur("m2"));

    // Only the listing reads this flag. The rejection itself succeeds, and the reload that follows
    // it fails.
    m_scenario->definirListe({}, true);
    QTest::mouseClick(visible(visible(m_ecran, QStringLiteral("retrait_m1")), QStringLiteral("rejeter")),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Retrait rejeté."), 10000);
    QCOMPARE(texte(m_ecran, QStringLiteral("erreurAdmin")),
             QStringLiteral("Erreur retraits : Panne simulée."));
    // m1 was rejected but is still displayed: with no new list to show, the screen keeps the rows
    // it had.
    QVERIFY(visible(m_ecran, QStringLiteral("retrait_m1")));
    QVERIFY(visible(m_ecran, QStringLiteral("retrait_m3")));
    QCOMPARE(m_scenario->decisions().at(1).valeur(QStringLiteral("typeEntite")), Valeur("boutique"));
    QCOMPARE(m_scenario->decisions().at(1).valeur(QStringLiteral("approuver")), Valeur(false));
    // The busy indicator has to go away after a failed reload as well.
    QVERIFY(!visible(m_ecran, QStringLiteral("occupation")));
}

// Two loads fail in the same opening: the withdrawals through the scenario, the indicators through
// a fee balance stored as text. The error line must settle on the withdrawals' message.
void TestAdminHomeScreen::deuxChargementsEnEchec()
{
    remplacerRetraits();
    m_scenario->definirListe({}, true);
    m_env->session().semer(QStringLiteral("compte_administration/solde"),
                           Carte{{"solde_frais_collectes_enc", "12"}});
    ouvrir(Carte{{"supra_admin", true}});
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurAdmin")),
                              QStringLiteral("Erreur retraits : Panne simulée."), 15000);
    // Gives the other load time to report its failure, then reads the line again. The first check
    // alone would pass even if a later error replaced the text.
    QTest::qWait(300);
    QCOMPARE(texte(m_ecran, QStringLiteral("erreurAdmin")),
             QStringLiteral("Erreur retraits : Panne simulée."));
}

// Each row gives a claim, the number of entries and the object name of the last one. A
// super-administrator gets two entries more than a delegated administrator, 29 against 27. Adding
// or removing a menu entry means updating these numbers.
void TestAdminHomeScreen::menu_data()
{
    QTest::addColumn<QString>("revendication");
    QTest::addColumn<int>("nombre");
    QTest::addColumn<QString>("derniere");
    QTest::newRow("admin délégué") << "admin_delegue" << 27 << "validation_candidats";
    QTest::newRow("super-administrateur") << "supra_admin" << 29 << "dettes_credit_talvo";
}

// The menu is built at each opening from the account type; a route entry is pushed on top of the home.
void TestAdminHomeScreen::menu()
{
    QFETCH(QString, revendication);
    QFETCH(int, nombre);
    QFETCH(QString, derniere);
    // The claim's name comes from the data row, so it is inserted as a key with the value true.
    Carte revendications;
    revendications.inserer(revendication, true);
    ouvrir(revendications);
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("menuAdministration")), 15000);
    QTest::mouseClick(visible(m_ecran, QStringLiteral("menuAdministration")), Qt::LeftButton);
    QMenu* menu = m_ecran->findChild<QMenu*>(QStringLiteral("menuEntrees"));
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), nombre);
    QCOMPARE(actions.front()->objectName(), QStringLiteral("config"));
    QCOMPARE(actions.front()->text(), QStringLiteral("Paramètres réseau"));
    // Both account types expect this entry at index 10, so a new entry placed before it breaks
    // both rows.
    QCOMPARE(actions.at(10)->text(), QStringLiteral("Retrait correctif"));
    QCOMPARE(actions.back()->objectName(), derniere);
    menu->findChild<QAction*>(QStringLiteral("pays"))->trigger();
    menu->close();
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/admin/pays"));
    // Depth 2 is "/admin" plus "/admin/pays"; replacing the home instead of pushing on top of it
    // would leave 1.
    QCOMPARE(m_routeur->profondeur(), 2);
}

// Signed in, but without an operator claim: the screen shows the restricted-access text in place
// of its content.
void TestAdminHomeScreen::accesRestreint()
{
    ouvrir(Carte());
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("etatAdmin")),
                              QStringLiteral("— Accès restreint —"), 15000);
}

// The creation's two checks in order; a type change drops the parent; the default country is sent; a
// taken e-mail has its own message.
void TestAdminHomeScreen::creationDActeur()
{
    ouvrir(Carte{{"supra_admin", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("acteur_d1")), 15000);
    // The same address twice: the first pass creates the actor, the second runs the same steps and
    // is refused by the server.
    for (const QString& email : {QStringLiteral("nouveau@talvo.fr"), QStringLiteral("nouveau@talvo.fr")}) {
        choisirMenu(QStringLiteral("creer"));
        auto* d = dialogue<DialogueCreerActeur>();
        QVERIFY(d);
        auto* parent = d->findChild<SearchSelectField*>(QStringLiteral("champParent"));
        // Emitting the signal stands for the user's choice in the list, without opening it.
        emit parent->idChoisi(QStringLiteral("d1"));
        QCOMPARE(parent->texteAffiche(), QStringLiteral("Dealer Un"));
        auto* type = d->findChild<QComboBox*>(QStringLiteral("choixType"));
        // Changing the type must clear both what is displayed and what would be sent, hence the
        // check on acteur() after the one on the text.
        type->setCurrentIndex(type->findText(QStringLiteral("Super-dealer")));
        QCOMPARE(parent->texteAffiche(), QStringLiteral("Rechercher..."));
        QVERIFY(!d->acteur().parentId);
        saisir(d, QStringLiteral("champNom"), QStringLiteral("Awa"));
        saisir(d, QStringLiteral("champEmail"), email);
        // "12345" has five characters, one too few. The six spaces are long enough but blank, so
        // counting characters alone would let them through.
        for (const QString& mdp : {QStringLiteral("12345"), QStringLiteral("      ")}) {
            saisir(d, QStringLiteral("champMotDePasse"), mdp);
            confirmer(d);
            QCOMPARE(texte(d, QStringLiteral("erreurDialogue")),
                     QStringLiteral("Nom, email et mot de passe (6 caractères min.) requis."));
        }
        // Seven characters pass the first check. The address is still empty, so the second check
        // is the one that answers.
        saisir(d, QStringLiteral("champMotDePasse"), QStringLiteral("secret1"));
        saisir(d, QStringLiteral("champRegion"), QStringLiteral("Littoral"));
        saisir(d, QStringLiteral("champVille"), QStringLiteral("Douala"));
        confirmer(d);
        QCOMPARE(texte(d, QStringLiteral("erreurDialogue")),
                 QStringLiteral("Région, ville et adresse sont obligatoires."));
        saisir(d, QStringLiteral("champAdresse"), QStringLiteral("Akwa"));
        capturerEcran(d, QStringLiteral("admin_creer_acteur"));
        confirmer(d);
        QTRY_VERIFY(!d->isVisible());
        // The dialog closes before the server has answered. Waiting for the end of the work makes
        // sure that the account exists before the second pass tries the same address.
        QTRY_VERIFY_WITH_TIMEOUT(!visible(m_ecran, QStringLiteral("occupation")), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurAdmin")),
                              QStringLiteral("Cet email est déjà utilisé par un autre compte."), 10000);
    QString cree;
    // The new id isn't known in advance, so the card is found by its displayed name. "acteur_" is
    // 7 characters long, and mid(7) leaves the id, as "acteur_d1" would give "d1".
    for (QWidget* w : m_ecran->findChildren<QWidget*>())
        if (w->objectName().startsWith(u"acteur_") && texte(w, QStringLiteral("nomActeur")) == u"Awa")
            cree = w->objectName().mid(7);
    QVERIFY(!cree.isEmpty());
    const Carte stocke = *m_env->session().lireStocke(QStringLiteral("reseau/") + cree);
    QCOMPARE(stocke.valeur(QStringLiteral("type")), Valeur("superdealer"));
    // No country was chosen in the dialog: this is its default, stored as both code and name.
    QCOMPARE(stocke.valeur(QStringLiteral("pays_code")), Valeur("CM"));
    QCOMPARE(stocke.valeur(QStringLiteral("pays")), Valeur("Cameroun"));
    // The phone field was left untouched and reads back as null, not as an empty text.
    QVERIFY(stocke.valeur(QStringLiteral("telephone")).estNul());
}

// Amounts of 0, below 0 or not a number stay in the dialog; 2.5 is sent as a number; an amount above the
// super-administrator's wallet gets the server's message in the error line.
void TestAdminHomeScreen::bonus()
{
    // A wallet of 100 covers the first bonus of 2.5 but not the second of 500.
    m_env->session().semer(QStringLiteral("plateforme/compte_supra_admin"), Carte{{"wallet_enc", 100}});
    ouvrir(Carte{{"admin_delegue", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("acteur_d1")), 15000);
    for (const QString& montant : {QStringLiteral("2.5"), QStringLiteral("500")}) {
        choisirMenu(QStringLiteral("bonus"));
        auto* d = dialogue<DialogueCrediterBonus>();
        QVERIFY(d);
        const QString refus = QStringLiteral("Sélectionnez un acteur et un montant valide.");
        // A valid amount with no actor chosen, so this refusal can only come from the missing
        // actor. The loop below does the reverse.
        saisir(d, QStringLiteral("champMontant"), QStringLiteral("10"));
        confirmer(d);
        QCOMPARE(texte(d, QStringLiteral("erreurDialogue")), refus);
        auto* acteur = d->findChild<SearchSelectField*>(QStringLiteral("champActeur"));
        QCOMPARE(acteur->itemsProposes().front().nom, QStringLiteral("Dealer Un — d1"));
        emit acteur->idChoisi(QStringLiteral("d1"));
        for (const QString& faux : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("abc")}) {
            saisir(d, QStringLiteral("champMontant"), faux);
            confirmer(d);
            QCOMPARE(texte(d, QStringLiteral("erreurDialogue")), refus);
            QVERIFY(d->isVisible());
        }
        saisir(d, QStringLiteral("champMontant"), montant);
        confirmer(d);
        QTRY_VERIFY(!d->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!visible(m_ecran, QStringLiteral("occupation")), 10000);
        // Only the first pass succeeds. d1 had no wallet field, so its balance becomes 2.5, stored
        // as a number and not as the typed text.
        if (montant == u"2.5") {
            QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Bonus crédité avec succès."), 10000);
            QCOMPARE(m_env->session()
                         .lireStocke(QStringLiteral("reseau/d1"))
                         ->valeur(QStringLiteral("wallet_enc")),
                     Valeur(2.5));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurAdmin")),
                              QStringLiteral("Solde supra-admin insuffisant."), 10000);
}

// Shops labelled from their name, sector and address; a shop with a sponsor warns; an error without a
// message shows the default text.
void TestAdminHomeScreen::parrainage()
{
    // Replaces the real function by one that fails with an empty text, leaving the screen nothing
    // to display but its default message.
    m_env->session().backend().serveur().executer([](ServeurBackend& b) {
        b.services().fonctions().enregistrer(
            QStringLiteral("modifierParrainBoutique"), [](ContexteFonction&, const Valeur&) -> Valeur {
                throw ErreurFonction(CodeStatut::PreconditionEchouee, QString());
            });
    });
    ouvrir(Carte{{"supra_admin", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("acteur_d1")), 15000);
    choisirMenu(QStringLiteral("parrainage"));
    auto* d = dialogue<DialogueAssocierBoutique>();
    QVERIFY(d);
    auto* boutique = d->findChild<SearchSelectField*>(QStringLiteral("champBoutique"));
    auto* dealer = d->findChild<SearchSelectField*>(QStringLiteral("champDealer"));
    QCOMPARE(boutique->itemsProposes().size(), 2);
    QCOMPARE(boutique->itemsProposes().at(0).nom, QStringLiteral("Épicerie — b1"));
    QCOMPARE(boutique->itemsProposes().at(1).nom, QStringLiteral("b2 — b2"));
    // Of the three seeded actors only d1 has the type "dealer"; n1 and x1 must not be offered.
    QCOMPARE(dealer->itemsProposes().size(), 1);
    confirmer(d);
    QCOMPARE(texte(d, QStringLiteral("erreurDialogue")),
             QStringLiteral("Sélectionnez une boutique et un dealer."));
    // b2 has no sponsor and b1 has "d0". Choosing them in this order shows that the warning
    // follows the selected shop.
    emit boutique->idChoisi(QStringLiteral("b2"));
    QVERIFY(!visible(d, QStringLiteral("avertissementParrain")));
    emit boutique->idChoisi(QStringLiteral("b1"));
    QCOMPARE(texte(d, QStringLiteral("avertissementParrain")),
             QStringLiteral("Cette boutique a déjà un parrain — cette action le remplacera."));
    emit dealer->idChoisi(QStringLiteral("d1"));
    confirmer(d);
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurAdmin")),
                              QStringLiteral("Erreur lors de l'association."), 10000);
}

// The search needs 2 characters; switching the kind drops the target; the checks come in order; a
// delegated administrator gets the server's refusal.
void TestAdminHomeScreen::retraitCorrectif()
{
    ouvrir(Carte{{"admin_delegue", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("acteur_d1")), 15000);
    choisirMenu(QStringLiteral("correctif_admin"));
    auto* d = dialogue<DialogueRetraitCorrectif>();
    QVERIFY(d);
    auto* resultats = d->findChild<QListWidget*>(QStringLiteral("resultatsRecherche"));
    // Upper case on purpose of the match: "PI" finds "Épicerie". The other shop, b2, has no name
    // and its id doesn't contain these letters, so one result is expected.
    saisir(d, QStringLiteral("champRecherche"), QStringLiteral("PI"));
    QTRY_COMPARE_WITH_TIMEOUT(resultats->count(), 1, 10000);
    QCOMPARE(resultats->item(0)->text(), QStringLiteral("Épicerie"));
    // One character is below the minimum, so the list empties at once; no wait is needed, unlike
    // after a real search.
    saisir(d, QStringLiteral("champRecherche"), QStringLiteral("p"));
    QCOMPARE(resultats->count(), 0);
    saisir(d, QStringLiteral("champRecherche"), QStringLiteral("pi"));
    QTRY_COMPARE_WITH_TIMEOUT(resultats->count(), 1, 10000);
    // List items are not widgets, so the click goes to the viewport at the centre of the item's
    // rectangle.
    QTest::mouseClick(resultats->viewport(), Qt::LeftButton, {},
                      resultats->visualItemRect(resultats->item(0)).center());
    // Switching from shops to actors must drop the search text, the results and the chosen shop.
    // The first two are read directly; the third shows in the "Sélectionnez une cible." refusal
    // below, given with amount and note filled in.
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("cibleActeur")), Qt::LeftButton);
    QCOMPARE(d->findChild<AppTextField*>(QStringLiteral("champRecherche"))->texte(), QString());
    QCOMPARE(resultats->count(), 0);
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("10"));
    saisir(d, QStringLiteral("champNote"), QStringLiteral("Erreur"));
    confirmer(d);
    QCOMPARE(texte(d, QStringLiteral("erreurDialogue")), QStringLiteral("Sélectionnez une cible."));

    // Of the seeded actors only "Dealer Un" contains "un".
    saisir(d, QStringLiteral("champRecherche"), QStringLiteral("un"));
    QTRY_COMPARE_WITH_TIMEOUT(resultats->count(), 1, 10000);
    QTest::mouseClick(resultats->viewport(), Qt::LeftButton, {},
                      resultats->visualItemRect(resultats->item(0)).center());
    // The target is chosen and the note still holds "Erreur", so the amount is the only thing left
    // to refuse: "abc" is not a number and 0 is not positive.
    const QList<std::pair<QString, QString>> etapes{
        {QStringLiteral("abc"), QStringLiteral("Saisissez un montant valide.")},
        {QStringLiteral("0"), QStringLiteral("Saisissez un montant valide.")}};
    for (const auto& [montant, attendu] : etapes) {
        saisir(d, QStringLiteral("champMontant"), montant);
        confirmer(d);
        QCOMPARE(texte(d, QStringLiteral("erreurDialogue")), attendu);
    }
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("10"));
    // Three spaces count as no note.
    saisir(d, QStringLiteral("champNote"), QStringLiteral("   "));
    confirmer(d);
    QCOMPARE(texte(d, QStringLiteral("erreurDialogue")),
             QStringLiteral("Une note explicative est obligatoire."));
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("soldeCredits")), Qt::LeftButton);
    saisir(d, QStringLiteral("champNote"), QStringLiteral("Envoi en double"));
    // Reads the choices back before sending them: the target picked after the switch, its kind and
    // the balance selected just above.
    QCOMPARE(d->cibleId(), QStringLiteral("d1"));
    QCOMPARE(d->typeCible(), QStringLiteral("acteur_reseau"));
    QCOMPARE(d->typeSolde(), QStringLiteral("credits_talvo"));
    confirmer(d);
    // The dialog's own checks all pass here; the refusal comes from the server, because the
    // account only holds "admin_delegue".
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurAdmin")),
                              QStringLiteral("Opération réservée au super-administrateur."), 10000);
}

// QTEST_MAIN creates the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAdminHomeScreen)
#include "test_admin_home_screen.moc"
