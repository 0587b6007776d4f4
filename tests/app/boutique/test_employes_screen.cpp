/*
 * Checks who appears in the employee list, which buttons are offered and where a click on a card
 * leads, depending on the signed-in user's rights. Each test seeds a shop and its employees, then
 * opens the list with a router of blank pages, so navigation is judged by the location alone.
 * Cards are recognised by the employee id kept in their accessible name. The environment serves
 * the whole run, while the screen, container and router are renewed for each case.
 */
#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/employees_list_screen.h"
#include "environnement_boutique.h"
#include "platform/router/routeur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The collaborator list over the real backend, as the owner and as employees with and without the
// management right and self-management.
class TestEmployesScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void proprietaire();
    void employe_data();
    void employe();
    void seulEmployeSansAutoGestion();

private:
    void ouvrir(const QString& boutique);
    QStringList idsCartes() const;
    QPushButton* carte(const QString& id) const;

    std::unique_ptr<EnvironnementBoutique> m_env;
    // Shared with the container, which hands it to the screen in place of the application's
    // router. The test keeps its own pointer to read the location after a click.
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<EmployeesListScreen> m_ecran;
};

namespace
{

const Carte droitGestion{
    {QStringLiteral("administration_boutique"), Carte{{QStringLiteral("gerer_employes_permissions"), true}}}};

} // namespace

void TestEmployesScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementBoutique>();
}

void TestEmployesScreen::cleanup()
{
    // Goes from user to used: the screen refers to the container, and the container holds the
    // router.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
}

// Builds the router, then the container that overrides the application's router with it, then the
// screen. The active shop is set before the screen exists, so the list opens on it. Employees must
// be seeded before this call if they are to be there from the first load.
void TestEmployesScreen::ouvrir(const QString& boutique)
{
    std::vector<Route> routes;
    // The edit pattern takes the id from the path, so /employes/e2/edition matches with employeId
    // equal to e2. A destination missing from this table could not be reached by a click.
    for (const char* motif :
         {"/employes", "/employes/nouveau", "/employes/invitations-envoyees", "/employes/:employeId/edition"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/employes"));
    m_routeur->demarrer();
    m_conteneur = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    m_ecran = std::make_unique<EmployeesListScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Sorted because the test is about who is listed, not about the display order. Expected lists have
// to be sorted in the same way.
QStringList TestEmployesScreen::idsCartes() const
{
    QStringList ids;
    for (const QPushButton* c : m_ecran->findChildren<QPushButton*>(QStringLiteral("carteEmploye")))
        ids.append(c->accessibleName());
    ids.sort();
    return ids;
}

// Null when no card carries this id. Callers use the result directly, so they first wait until
// idsCartes() shows the expected ids.
QPushButton* TestEmployesScreen::carte(const QString& id) const
{
    for (QPushButton* c : m_ecran->findChildren<QPushButton*>(QStringLiteral("carteEmploye")))
        if (c->accessibleName() == id)
            return c;
    return nullptr;
}

// The owner sees both employees and both buttons, with no permission map given. Opening the second
// card also shows that the id in the location is that of the clicked card and not simply the
// first.
void TestEmployesScreen::proprietaire()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e1").arg(boutique),
                           Carte{{QStringLiteral("nom"), "Awa Ndiaye"},
                                 {QStringLiteral("email"), "awa@essai.fr"},
                                 {QStringLiteral("statut"), "actif"}});
    // "en_conge" is not a status the screen has a label for, so its chip must show the raw code
    // and not a blank or a default.
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e2").arg(boutique),
                           Carte{{QStringLiteral("nom"), "Paul Ekane"},
                                 {QStringLiteral("email"), "paul@essai.fr"},
                                 {QStringLiteral("statut"), "en_conge"}});
    ouvrir(boutique);
    QTRY_COMPARE(idsCartes(), (QStringList{QStringLiteral("e1"), QStringLiteral("e2")}));
    // The owner has the buttons whatever the permission map says; a status outside the known ones is
    // shown as stored.
    QTRY_VERIFY(estVisible(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonInvitationsEnvoyees"))));
    QTRY_VERIFY(estVisible(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterCollaborateur"))));
    QCOMPARE(carte(QStringLiteral("e2"))->findChild<QLabel*>(QStringLiteral("puceStatut"))->text(),
             QStringLiteral("en_conge"));
    QCOMPARE(carte(QStringLiteral("e1"))->findChild<QLabel*>(QStringLiteral("emailEmploye"))->text(),
             QStringLiteral("awa@essai.fr"));
    capturerEcran(m_ecran.get(), QStringLiteral("employes_proprietaire"));
    QTest::mouseClick(carte(QStringLiteral("e2")), Qt::LeftButton);
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/employes/e2/edition"));
}

// The three rows separate the two conditions: the right governs the buttons and the opening of a
// card, and self-management governs whether the employee sees his own card.
void TestEmployesScreen::employe_data()
{
    QTest::addColumn<bool>("droit");
    QTest::addColumn<bool>("autoGestion");
    QTest::newRow("droit sans auto-gestion") << true << false;
    QTest::newRow("droit avec auto-gestion") << true << true;
    QTest::newRow("sans droit") << false << false;
}

void TestEmployesScreen::employe()
{
    QFETCH(bool, droit);
    QFETCH(bool, autoGestion);
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    m_env->session().semer(
        QStringLiteral("boutiques/%1/employes/e1").arg(boutique),
        Carte{{QStringLiteral("nom"), "Awa Ndiaye"}, {QStringLiteral("email"), "awa@essai.fr"}});
    const QString moi = m_env->nouvelEmploye(boutique, droit ? droitGestion : Carte(), QStringLiteral("Moi"));
    if (autoGestion) {
        // The stored record is read, completed and written back whole, so the fields set when the
        // employee was created are kept. It has to be done before the list is opened.
        Carte fiche =
            *m_env->session().lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, moi));
        fiche.inserer(QStringLiteral("autorise_auto_gestion"), true);
        m_env->session().semer(QStringLiteral("boutiques/%1/employes/%2").arg(boutique, moi), fiche);
    }
    ouvrir(boutique);
    const QStringList attendus =
        autoGestion ? QStringList{QStringLiteral("e1"), moi} : QStringList{QStringLiteral("e1")};
    // The id of the new employee is not known in advance, so it may sort before or after "e1".
    QStringList tries = attendus;
    tries.sort();
    QTRY_COMPARE(idsCartes(), tries);
    // Polled because the button appears only when the rights are known. With droit false the
    // comparison can pass at the first look, since the button starts from the same hidden state.
    QTRY_COMPARE(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterCollaborateur"))->isVisible(),
                 droit);
    QCOMPARE(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonInvitationsEnvoyees"))->isVisible(),
             droit);
    // With self-management the employee opens his own card, the more delicate case; otherwise he
    // opens that of e1.
    const QString ouverte = autoGestion ? moi : QStringLiteral("e1");
    QTest::mouseClick(carte(ouverte), Qt::LeftButton);
    if (droit) {
        QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/employes/%1/edition").arg(ouverte));
    } else {
        // Lets pending events run once, so that a navigation queued by the click would be seen
        // before the location is found unchanged.
        QTest::qWait(0);
        QCOMPARE(m_routeur->emplacement(), QStringLiteral("/employes"));
    }
}

// The only employee has the management right but not self-management, so his own card is left out
// and the list is empty although the shop has a record.
void TestEmployesScreen::seulEmployeSansAutoGestion()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    m_env->nouvelEmploye(boutique, droitGestion, QStringLiteral("Moi"));
    ouvrir(boutique);
    // The existence of the label is awaited, as findChild gives null until the message has been
    // created; the text can then be read through the pointer.
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("aucunEmploye")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("aucunEmploye"))->text(),
             QStringLiteral("Aucun collaborateur pour cette boutique."));
}

QTEST_MAIN(TestEmployesScreen)
#include "test_employes_screen.moc"
