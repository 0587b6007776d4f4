/*
 * Checks the shop dashboard at two levels: the list of entries computed from ownership and a
 * permission map, then the real widget placed behind its gate over a test backend. The widget
 * tests share one environment, so each creates its own owner and shop, then a container, then a
 * gate holding a dashboard. The gate makes the dashboard visible in its own time, so the tests
 * poll until a block is visible before they read or click it. Expected widget texts come from the
 * same entry function that the table test pins down label by label. The sign-out tests swap in a
 * small router, and one of them also a hand-driven clock, to observe the pause before the sign-in
 * page.
 */
#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/active_boutique_gate.h"
#include "app/presentation/screens/boutique/dashboard_screen.h"
#include "app/presentation/screens/boutique/deconnexion_ecran.h"
#include "app/presentation/screens/boutique/entrees_dashboard.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{

// Gives a started router with two plain pages, standing at /accueil, so a test can tell from the
// location alone whether the sign-in page was reached.
std::shared_ptr<Routeur> routeurDeTest()
{
    // Each page is only a label showing its own location, which keeps real screens and their
    // providers out of the sign-out tests.
    auto page = [](const EtatNavigation& e) { return new QLabel(e.emplacement); };
    auto routeur = std::make_shared<Routeur>(
        std::vector<Route>{{QStringLiteral("/accueil"), page}, {QStringLiteral("/login"), page}},
        QStringLiteral("/accueil"));
    routeur->demarrer();
    return routeur;
}

// Keeps the order of the entries, so a comparison on the result checks the order as well as the
// content.
QStringList libelles(const QList<EntreeDashboard>& entrees)
{
    QStringList l;
    for (const EntreeDashboard& e : entrees)
        l << e.libelle;
    return l;
}

// What the screen should show of these entries: those whose screen is built, and the two actions.
QStringList attendues(const QList<EntreeDashboard>& entrees)
{
    QStringList l;
    for (const EntreeDashboard& e : entrees) {
        // Only entries of the genre ouvrir depend on a built route; any other genre passes without
        // its route being looked at. A permitted entry whose screen is not built is therefore
        // expected to be missing from the widget, though entreesDashboard still returns it.
        if (e.genre != EntreeDashboard::Genre::ouvrir || DashboardScreen::routeConstruite(e.route))
            l << e.libelle;
    }
    return l;
}

// Several widgets under the root may carry the same object name, so the first one actually visible
// wins. The result is null when none is visible, even if a hidden one exists, and callers that
// click or read it directly must have waited for it first.
QWidget* blocVisible(QWidget* racine, const QString& nom)
{
    for (QWidget* w : racine->findChildren<QWidget*>(nom)) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

// Shown and laid out, so that a click lands on it.
bool pret(QWidget* racine, const QString& nom)
{
    QWidget* w = blocVisible(racine, nom);
    // A widget can be visible before its layout has given it a size. A click aimed at the centre
    // of an empty rectangle would miss, so visibility alone is not enough.
    return w && !w->size().isEmpty();
}

// Reads the button texts in the order of the block's children, which is what lets the caller
// compare them with an ordered list. An empty list means that the block is not visible yet or
// holds no entry, so callers retry the comparison.
QStringList affichees(QWidget* dashboard)
{
    QStringList l;
    QWidget* bloc = blocVisible(dashboard, QStringLiteral("entreesDashboard"));
    if (!bloc)
        return l;
    // Direct children that are buttons give their text at once. A child that is not a button is
    // searched for the catalogue request button, which sits deeper inside its own container;
    // children with neither, such as layouts or headings, are skipped.
    for (QObject* enfant : bloc->children()) {
        if (auto* bouton = qobject_cast<QAbstractButton*>(enfant))
            l << bouton->text();
        else if (auto* demandes =
                     enfant->findChild<QAbstractButton*>(QStringLiteral("boutonDemandesCatalogue")))
            l << demandes->text();
    }
    return l;
}

// Returns an empty string when the widget is missing, hidden or not a label, since qobject_cast
// passes null through. An empty result thus says that no text is shown, without telling which of
// these is the reason.
QString texteVisible(QWidget* racine, const QString& nom)
{
    auto* w = qobject_cast<QLabel*>(blocVisible(racine, nom));
    return w ? w->text() : QString();
}

// Builds a permission map with a single module. Actions may be given as false, which differs in
// the data from leaving them out: {"creer_modifier_article", false} stores the key with a false
// value.
Carte carteModule(const QString& module, const QList<std::pair<QString, bool>>& actions)
{
    Carte droits;
    for (const auto& [action, accordee] : actions)
        droits.inserer(action, accordee);
    return Carte{{module, droits}};
}

} // namespace

class TestDashboard final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void entrees_data();
    void entrees();
    void proprietaire();
    void employeVendeur();
    void changerDeBoutique();
    void seDeconnecter();
    void fermeePendantLaPause();

private:
    // Built once and kept for the whole run, so accounts and shops from earlier tests remain in
    // it. A test must work on the shop it has just created and not assume an empty backend.
    std::unique_ptr<EnvironnementBoutique> m_env;
};

void TestDashboard::initTestCase()
{
    // Test mode makes QStandardPaths return separate test directories, and the application name is
    // part of the application-specific ones. Both are set before the environment is created, so
    // that no path is asked for under the user's real directories.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_dashboard"));
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
}

// Each row gives the ownership flag, the permission map and the full ordered list of labels. A new
// entry, a renamed label or a changed order has to be carried into each row that shows it.
void TestDashboard::entrees_data()
{
    // These four labels appear in each row, whatever the rights. Alone, they are the whole
    // expectation for an employee who has been granted nothing.
    const QStringList toujours{"Mon agenda", "Mon profil", "Changer de boutique", "Se déconnecter"};
    QTest::addColumn<bool>("proprio");
    QTest::addColumn<Carte>("permissions");
    QTest::addColumn<QStringList>("attendu");
    // The empty map shows that ownership alone opens the entries: the same map with the flag at
    // false gives only the four permanent ones in a later row.
    QTest::newRow("propriétaire, carte vide") << true << Carte()
                                              << QStringList{"Nouvelle vente",
                                                             "Ventes",
                                                             "Historique des sessions de caisse",
                                                             "Mon imprimante thermique",
                                                             "Devis",
                                                             "Bons de commande client",
                                                             "Demandes",
                                                             "Tableau de bord financier",
                                                             "Charges globales",
                                                             "Gérer les collaborateurs",
                                                             "Paramètres de caisse",
                                                             "Facturation & impression",
                                                             "Catalogue public",
                                                             "Emplacements",
                                                             "Articles",
                                                             "Réapprovisionnement",
                                                             "Clients",
                                                             "Créances en cours",
                                                             "Fournisseurs",
                                                             "Bons de commande",
                                                             "Historique des réceptions",
                                                             "Agenda boutique",
                                                             "Contrats",
                                                             "Mon agenda",
                                                             "Entrée rapide de stock",
                                                             "Sortie rapide de stock",
                                                             "Transfert entre emplacements",
                                                             "Inventaires",
                                                             "Mon forfait",
                                                             "Mon Ovami boutique",
                                                             "Mon profil",
                                                             "Changer de boutique",
                                                             "Créer une nouvelle boutique",
                                                             "Se déconnecter"};
    // The map is derived from the role instead of being written out, so changing what the vendeur
    // role grants can change this expected list too.
    QTest::newRow("employé vendeur") << false
                                     << permissionsDepuisRole(QStringLiteral("vendeur"), permissionsVides())
                                     << QStringList{"Nouvelle vente",
                                                    "Ventes",
                                                    "Mon imprimante thermique",
                                                    "Devis",
                                                    "Bons de commande client",
                                                    "Articles",
                                                    "Clients",
                                                    "Créances en cours",
                                                    "Agenda boutique",
                                                    "Contrats",
                                                    "Mon agenda",
                                                    "Entrée rapide de stock",
                                                    "Sortie rapide de stock",
                                                    "Transfert entre emplacements",
                                                    "Mon profil",
                                                    "Changer de boutique",
                                                    "Se déconnecter"};
    // A right that is present but false must count like a missing one. The module key being there
    // must not open Articles or the quick stock entries, so this row expects the same list as the
    // row with no permission.
    QTest::newRow("module stock tout à faux")
        << false << carteModule(QStringLiteral("stock"), {{"creer_modifier_article", false}}) << toujours;
    QTest::newRow("aucune permission") << false << Carte() << toujours;
    // One granted stock right is enough for Articles, the two quick movements, the transfer and
    // the financial board, while Emplacements, Réapprovisionnement and Inventaires stay out.
    QTest::newRow("productions seules")
        << false << carteModule(QStringLiteral("stock"), {{"gerer_productions", true}})
        << QStringList{"Tableau de bord financier",
                       "Articles",
                       "Mon agenda",
                       "Entrée rapide de stock",
                       "Sortie rapide de stock",
                       "Transfert entre emplacements",
                       "Mon profil",
                       "Changer de boutique",
                       "Se déconnecter"};
    // This row and the next one differ by a single right of the same module. Here Demandes appears
    // and the session history does not; in the next row it is the other way round, with the sales
    // entries common to both.
    QTest::newRow("caisse avec les demandes du catalogue")
        << false << carteModule(QStringLiteral("caisse"), {{"traiter_demandes_catalogue", true}})
        << QStringList{"Nouvelle vente",
                       "Ventes",
                       "Mon imprimante thermique",
                       "Devis",
                       "Bons de commande client",
                       "Demandes",
                       "Mon agenda",
                       "Mon profil",
                       "Changer de boutique",
                       "Se déconnecter"};
    QTest::newRow("caisse avec l'historique")
        << false << carteModule(QStringLiteral("caisse"), {{"voir_historique_sessions_caisse", true}})
        << QStringList{"Nouvelle vente",
                       "Ventes",
                       "Historique des sessions de caisse",
                       "Mon imprimante thermique",
                       "Devis",
                       "Bons de commande client",
                       "Mon agenda",
                       "Mon profil",
                       "Changer de boutique",
                       "Se déconnecter"};
}

// Calls the entry function directly, with no widget and no backend, so a failure here points at
// the rules and not at the display. The QFETCH names must match the column names.
void TestDashboard::entrees()
{
    QFETCH(bool, proprio);
    QFETCH(Carte, permissions);
    QFETCH(QStringList, attendu);
    QCOMPARE(libelles(entreesDashboard(proprio, permissions)), attendu);
}

// Follows an owner through the whole screen: shop line, lost access, entries, recorded activity,
// pending operations, header order and opening an entry.
void TestDashboard::proprietaire()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique du Marché"));
    SessionBackend& s = m_env->session();
    const QString uid = s.kit().auth().utilisateurActuel()->uid;
    // This second shop is listed in the user's record below but is expected to be out of reach. It
    // is the one counted in "Vous n'avez plus accès à 1 boutique(s)".
    const QString refusee = m_env->nouvelleBoutique(QStringLiteral("autre"), QStringLiteral("Fermée"), {});
    s.semer(QStringLiteral("utilisateurs/") + uid,
            Carte{{QStringLiteral("boutiques_ids"), listeTextes({boutique, refusee})}});
    auto c = m_env->nouveauConteneur();
    // The pending operation is written to the local database, and waited for, before the dashboard
    // is built. It is the single action the badge must announce further down.
    attendre(c->lire(appDatabaseProvider)
                 ->operationsEnAttenteDao()
                 .ajouterOperation(QStringLiteral("appareil"), boutique, QStringLiteral("{}"),
                                   QStringLiteral("entree_rapide")));
    QWidget fenetre;
    fenetre.resize(480, 900);
    // The gate is a child of the window, and the window is declared after the container. Locals
    // are destroyed in reverse order, so the widgets go first and never outlive the container they
    // were given by reference.
    auto* portail = new ActiveBoutiqueGate(*c, new DashboardScreen(*c), &fenetre);
    portail->resize(fenetre.size());
    fenetre.show();
    auto* dashboard = portail->findChild<DashboardScreen*>();
    // The gate decides when its content may be seen, so visibility is polled. Reading the texts
    // straight after show() could find them still hidden.
    QTRY_VERIFY(dashboard->isVisible());
    QTRY_COMPARE(texteVisible(dashboard, QStringLiteral("ligneBoutiqueActive")),
                 QStringLiteral("Boutique active : Boutique du Marché"));
    QTRY_COMPARE(texteVisible(dashboard, QStringLiteral("ligneRetraits")),
                 QStringLiteral("Vous n'avez plus accès à 1 boutique(s). Contactez le propriétaire."));
    const QStringList attendu = attendues(entreesDashboard(true, Carte()));
    // Guards the comparison that follows: an empty or wrongly filtered expectation would otherwise
    // be able to match a dashboard that shows too little.
    QVERIFY(attendu.contains(QStringLiteral("Créer une nouvelle boutique")));
    QTRY_COMPARE(affichees(dashboard), attendu);
    // The dashboard records the shop's activity.
    QTRY_VERIFY(
        s.lireStocke(QStringLiteral("boutiques/") + boutique)->trouver(QStringLiteral("derniere_connexion")));
    // The badge is awaited first because the next statement uses the pointer returned by
    // blocVisible without testing it.
    QTRY_VERIFY(blocVisible(dashboard, QStringLiteral("badgeOperations")));
    QCOMPARE(
        qobject_cast<QAbstractButton*>(blocVisible(dashboard, QStringLiteral("badgeOperations")))->text(),
        QStringLiteral("1 action en attente"));
    QVERIFY(!capturerEcran(&fenetre, QStringLiteral("dashboard_proprietaire")).isEmpty());
    // The header, left to right: the title, the help, the shop's notifications, the platform's information.
    QStringList entete{QStringLiteral("titreDashboard")};
    // The help button is expected only once its route is built. The list then has four names and
    // gives three comparisons; without it there are three names and two comparisons.
    if (DashboardScreen::routeConstruite(QStringLiteral("/centre-aide")))
        entete << QStringLiteral("boutonCentreAide");
    entete << QStringLiteral("clocheNotifications") << QStringLiteral("clocheInformations");
    // Compares each header widget with the one before it. QRect::right() is left + width - 1, so a
    // widget at 0 with width 10 ends at 9 and a neighbour starting at 10 passes, while one
    // starting at 9 fails. Since geometry() is relative to the parent, the test holds only while
    // these widgets have the same parent.
    for (qsizetype i = 1; i < entete.size(); ++i)
        QVERIFY2(blocVisible(dashboard, entete[i - 1])->geometry().right() <
                     blocVisible(dashboard, entete[i])->geometry().left(),
                 qPrintable(entete[i]));

    // An entry opens its screen on top of the dashboard.
    QTRY_VERIFY(pret(dashboard, QStringLiteral("entree/mon-profil")));
    QTest::mouseClick(blocVisible(dashboard, QStringLiteral("entree/mon-profil")), Qt::LeftButton);
    QTRY_COMPARE(c->lire(appRouterProvider)->emplacement(), QStringLiteral("/mon-profil"));
}

// The same gate and screen seen by an employee. The expected entries use the very map given to the
// employee, so the widget must have read those rights back from the session.
void TestDashboard::employeVendeur()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique Vendeur"));
    const Carte vendeur = permissionsDepuisRole(QStringLiteral("vendeur"), permissionsVides());
    m_env->nouvelEmploye(boutique, vendeur, QStringLiteral("Awa"));
    auto c = m_env->nouveauConteneur();
    // Declared after the container so that it is destroyed before it; the gate keeps a reference
    // to the container for its whole life.
    ActiveBoutiqueGate portail(*c, new DashboardScreen(*c));
    portail.show();
    auto* dashboard = portail.findChild<DashboardScreen*>();
    QTRY_VERIFY(dashboard->isVisible());
    QTRY_COMPARE(texteVisible(dashboard, QStringLiteral("ligneBoutiqueActive")),
                 QStringLiteral("Boutique active : Boutique Vendeur"));
    QTRY_COMPARE(affichees(dashboard), attendues(entreesDashboard(false, vendeur)));
    // Read once, without polling, because the entry list has just been seen complete. A retry
    // would add nothing to a check that something is absent.
    QVERIFY(!affichees(dashboard).contains(QStringLiteral("Créer une nouvelle boutique")));
    QVERIFY(texteVisible(dashboard, QStringLiteral("ligneRetraits")).isEmpty());
}

// Covers two states of the active shop: cleared then chosen again, and set to an id that the
// user's list does not contain.
void TestDashboard::changerDeBoutique()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Unique"));
    auto c = m_env->nouveauConteneur();
    ActiveBoutiqueGate portail(*c, new DashboardScreen(*c));
    portail.show();
    auto* dashboard = portail.findChild<DashboardScreen*>();
    QTRY_VERIFY(pret(dashboard, QStringLiteral("changerBoutique")));
    // The only shop: the active shop is cleared, and the gate opens it again by itself.
    std::optional<QString> vue = boutique;
    // The subscription is held until the end of the test. It is declared after vue, which its
    // callback captures by reference, so it is destroyed first.
    const Abonnement suivi = c->ecouter(activeBoutiqueIdProvider, [&vue](const std::optional<QString>& id) {
        if (!id)
            vue.reset();
    });
    QTest::mouseClick(blocVisible(dashboard, QStringLiteral("changerBoutique")), Qt::LeftButton);
    // This check must come before the next one: the provider already holds the shop's id before
    // the click, so comparing the id alone would pass even if the click did nothing.
    QTRY_VERIFY(!vue);
    QTRY_COMPARE(c->lire(activeBoutiqueIdProvider), std::optional<QString>(boutique));
    QTRY_VERIFY(dashboard->isVisible());

    // An active shop that is not among the accessible ones has no shop line.
    c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(QStringLiteral("rejointe-ailleurs")));
    m_env->marquerPremierChargementFait(QStringLiteral("rejointe-ailleurs"));
    QTRY_VERIFY(dashboard->isVisible());
    QTRY_VERIFY(texteVisible(dashboard, QStringLiteral("ligneBoutiqueActive")).isEmpty());
}

// Signs out with a clock that moves only when told to, so both sides of the pause can be checked
// without waiting for real time.
void TestDashboard::seDeconnecter()
{
    m_env->nouveauProprietaire(QStringLiteral("Sortie"));
    const auto routeur = routeurDeTest();
    // Must be declared before the container, which receives its address: destruction in reverse
    // order then removes the gate, the container and last the clock.
    HorlogeAvancable horloge;
    auto c = m_env->nouveauConteneur(
        {appRouterProvider.surchargerParValeur(routeur), horlogeProvider.surchargerParValeur(&horloge)});
    ActiveBoutiqueGate portail(*c, new DashboardScreen(*c));
    portail.show();
    auto* dashboard = portail.findChild<DashboardScreen*>();
    QTRY_VERIFY(pret(dashboard, QStringLiteral("seDeconnecter")));
    QTest::mouseClick(blocVisible(dashboard, QStringLiteral("seDeconnecter")), Qt::LeftButton);
    QTRY_VERIFY(!m_env->session().kit().auth().utilisateurActuel());
    // The pause before the sign-in screen is the clock's.
    QCOMPARE(routeur->emplacement(), QStringLiteral("/accueil"));
    // Advances by exactly the constant the screen's pause is defined with, so the test follows if
    // the delay is changed. The navigation itself is polled, as it may need a turn of the event
    // loop.
    horloge.avancer(std::chrono::milliseconds(delaiApresDeconnexionMs));
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/login"));
    // A depth of 1 means that the sign-in page replaced the stack. With a page pushed on top,
    // going back would return to the dashboard after signing out.
    QCOMPARE(routeur->profondeur(), 1);
}

// Destroys the screen between the sign-out and the end of the pause; the late navigation must then
// not happen. The clock is not replaced here, so the pause runs in real time.
void TestDashboard::fermeePendantLaPause()
{
    m_env->nouveauProprietaire(QStringLiteral("Fermée tôt"));
    const auto routeur = routeurDeTest();
    auto c = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(routeur)});
    auto* portail = new ActiveBoutiqueGate(*c, new DashboardScreen(*c));
    portail->show();
    auto* dashboard = portail->findChild<DashboardScreen*>();
    QTRY_VERIFY(pret(dashboard, QStringLiteral("seDeconnecter")));
    QTest::mouseClick(blocVisible(dashboard, QStringLiteral("seDeconnecter")), Qt::LeftButton);
    QTRY_VERIFY(!m_env->session().kit().auth().utilisateurActuel());
    // Deleting the gate also deletes the dashboard, which is its child. It has to happen after the
    // sign-out is seen, otherwise the pause might not have begun.
    delete portail;
    // qWait keeps the event loop running, so a timer still alive would fire during it. The absence
    // of navigation proves something only while 600 ms is longer than delaiApresDeconnexionMs, so
    // this wait must grow with that constant.
    QTest::qWait(600);
    QCOMPARE(routeur->emplacement(), QStringLiteral("/accueil"));
}

// Creates the application object and runs the private slots in the order of their declaration. The
// moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDashboard)
#include "test_dashboard.moc"
