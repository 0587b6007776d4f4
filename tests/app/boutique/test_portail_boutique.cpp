/*
 * Exercises ActiveBoutiqueGate as a real widget over a simulated session backend. Most tests sign
 * in a fresh account or owner, seed the shops its profile lists, build a container from the shared
 * environment, then show the gate and wait with QTRY macros while the asynchronous reads settle.
 * The environment lives for the whole run, so new accounts and shop ids keep tests from seeing
 * each other's data. Seeding comes before the gate is shown, and each container is declared before
 * its gate so that it is destroyed after it.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/firestore_sync_service_provider.h"
#include "app/core/session/cold_start_controller.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/active_boutique_gate.h"
#include "app/presentation/screens/boutique/cold_start_loading_screen.h"
#include "app/presentation/screens/boutique/deconnexion_ecran.h"
#include "app/presentation/screens/boutique/ecran_acces_suspendu.h"
#include "app/presentation/widgets/shell/offline_banner.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// A router without redirect, at /accueil: only the screens move it.
std::shared_ptr<Routeur> routeurDeTest()
{
    // Each page is a label holding its own location, since the tests read the router's location
    // and not the page content.
    auto page = [](const EtatNavigation& e) { return new QLabel(e.emplacement); };
    auto routeur = std::make_shared<Routeur>(
        std::vector<Route>{{QStringLiteral("/accueil"), page}, {QStringLiteral("/login"), page}},
        QStringLiteral("/accueil"));
    routeur->demarrer();
    return routeur;
}

// Shown and laid out, so that a click lands on it.
bool pret(QWidget* racine, const QString& nom)
{
    // The lookup is repeated on every call and a missing widget gives false, so this can be polled
    // by QTRY_VERIFY while the gate is still building its pages.
    auto* w = racine->findChild<QWidget*>(nom);
    return w && w->isVisible() && !w->size().isEmpty();
}

// Counts the times a widget is shown.
class EspionAffichage final : public QObject
{
public:
    // The watched widget becomes the parent, so the spy is deleted with it and callers never free
    // it.
    explicit EspionAffichage(QWidget* cible)
        : QObject(cible)
    {
        cible->installEventFilter(this);
    }
    // Counts from the moment the filter is installed. Create the spy before showing the gate, or
    // the first display is missed.
    int affichages = 0;

protected:
    bool eventFilter(QObject*, QEvent* evenement) override
    {
        // A child also receives Show when a hidden ancestor appears, provided it was not itself
        // hidden, so showing the gate counts if the widget is visible in it at that time.
        if (evenement->type() == QEvent::Show)
            ++affichages;
        // False lets the event continue to the widget; true would swallow it and change the
        // behaviour under test.
        return false;
    }
};

} // namespace

class TestPortailBoutique final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void choixSelonBoutiques_data();
    void choixSelonBoutiques();
    void choixDansLaListe();
    void accesSuspenduSeDeconnecte();
    void demarreesDansLOrdre();
    void premierChargementPuisOuvertureSuivante();
    void bandeauHorsLigne();

private:
    // Built in initTestCase and not in a constructor, because the application name and test mode
    // must be set first.
    std::unique_ptr<EnvironnementBoutique> m_env;
};

void TestPortailBoutique::initTestCase()
{
    // Test mode redirects the standard paths away from the user's real data, and the application
    // name is part of some of those paths. Both are therefore set before the environment is
    // created.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_portail_boutique"));
    m_env = std::make_unique<EnvironnementBoutique>();
}

void TestPortailBoutique::choixSelonBoutiques_data()
{
    // An empty page means that the gate is expected to open the single readable shop without
    // asking. Otherwise page is the object name of the widget to wait for, and texte is the
    // message that goes with it.
    QTest::addColumn<int>("lisibles");
    QTest::addColumn<bool>("manquante");
    QTest::addColumn<int>("refusees");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("texte");
    // Three ids are listed but only one is readable: the absent and refused ones neither force a
    // choice nor produce a notice.
    QTest::newRow("une lisible, une absente, une refusée: choisie seule")
        << 1 << true << 1 << QString() << QString();
    QTest::newRow("trois lisibles: la liste")
        << 3 << false << 0 << QStringLiteral("choixBoutique") << QString();
    // The number in the message counts refused shops only, here 1 out of the 3 listed.
    QTest::newRow("deux lisibles, une refusée: la liste et le retrait")
        << 2 << false << 1 << QStringLiteral("choixBoutique")
        << QStringLiteral("Vous n'avez plus accès à 1 boutique(s). Contactez le propriétaire.");
    QTest::newRow("deux refusées")
        << 0 << false << 2 << QStringLiteral("texteAccesSuspendu")
        << QStringLiteral("Votre accès à ces boutiques est suspendu. Contactez les propriétaires.");
    QTest::newRow("une refusée")
        << 0 << false << 1 << QStringLiteral("texteAccesSuspendu")
        << QStringLiteral("Votre accès à cette boutique est suspendu. Contactez le propriétaire.");
    QTest::newRow("sans boutique") << 0 << false << 0 << QStringLiteral("aucuneBoutique")
                                   << QStringLiteral("Aucune boutique accessible.");
}

void TestPortailBoutique::choixSelonBoutiques()
{
    QFETCH(int, lisibles);
    QFETCH(bool, manquante);
    QFETCH(int, refusees);
    QFETCH(QString, page);
    QFETCH(QString, texte);
    SessionBackend& s = m_env->session();
    const QString uid = s.connecterNouveauCompte();
    QStringList ids;
    // This id has no shop behind it, which is a different case from a shop that exists but refuses
    // the account.
    if (manquante)
        ids << QStringLiteral("absente-") + uid;
    // Owned by another user and with an empty access list, so the signed-in account is refused.
    for (int i = 0; i < refusees; ++i)
        ids << m_env->nouvelleBoutique(QStringLiteral("autre"), QStringLiteral("Fermée"), {});
    QStringList lisiblesIds;
    for (int i = 0; i < lisibles; ++i) {
        lisiblesIds << m_env->nouvelleBoutique(uid, QStringLiteral("Boutique %1").arg(i + 1), {uid});
        // With the first load marked as done, the shop screen can appear without going through the
        // loading phases, which have their own test.
        m_env->marquerPremierChargementFait(lisiblesIds.back());
    }
    // Readable ids go last. In the first row the list is absent, refused, readable, so a gate that
    // simply took the first id would fail.
    ids << lisiblesIds;
    s.semer(QStringLiteral("utilisateurs/") + uid,
            Carte{{QStringLiteral("boutiques_ids"), listeTextes(ids)}});

    auto c = m_env->nouveauConteneur();
    auto* ecran = new QLabel(QStringLiteral("écran de la boutique"));
    ecran->setObjectName(QStringLiteral("ecranBoutique"));
    ActiveBoutiqueGate portail(*c, ecran);
    portail.show();

    if (page.isEmpty()) {
        // The wait is needed because the choice depends on the profile and shop reads. front() is
        // the only readable id in this case.
        QTRY_COMPARE(c->lire(activeBoutiqueIdProvider), std::optional<QString>(lisiblesIds.front()));
        QTRY_VERIFY(ecran->isVisible());
        QVERIFY(!portail.findChild<QWidget*>(QStringLiteral("texteRetraits")));
        return;
    }
    QTRY_VERIFY(visible(&portail, page));
    // Compared without waiting: once the page is displayed, no shop may have been made active
    // behind it.
    QCOMPARE(c->lire(activeBoutiqueIdProvider), std::nullopt);
    QVERIFY(!ecran->isVisible());
    if (page == QStringLiteral("choixBoutique")) {
        for (const QString& id : lisiblesIds)
            QVERIFY(visible(&portail, QStringLiteral("boutique_") + id));
        auto* retraits = portail.findChild<QLabel*>(QStringLiteral("texteRetraits"));
        // A missing notice counts as empty text, so the row with three readable shops passes with
        // no label at all.
        QCOMPARE(retraits ? retraits->text() : QString(), texte);
        return;
    }
    // For the two remaining pages the named widget is the label itself, so its text is read
    // directly.
    QCOMPARE(portail.findChild<QLabel*>(page)->text(), texte);
}

void TestPortailBoutique::choixDansLaListe()
{
    SessionBackend& s = m_env->session();
    const QString uid = s.connecterNouveauCompte();
    const QString premiere = m_env->nouvelleBoutique(uid, QStringLiteral("Centre"), {uid});
    const QString seconde = m_env->nouvelleBoutique(uid, QStringLiteral("Marché"), {uid});
    // Only the shop about to be clicked needs the mark, since the other one is never opened.
    m_env->marquerPremierChargementFait(seconde);
    s.semer(QStringLiteral("utilisateurs/") + uid,
            Carte{{QStringLiteral("boutiques_ids"), listeTextes({premiere, seconde})}});
    auto c = m_env->nouveauConteneur();
    auto* ecran = new QLabel(QStringLiteral("écran"));
    ActiveBoutiqueGate portail(*c, ecran);
    portail.show();
    // Visibility alone is not enough here: the click is aimed at the centre of the button, so it
    // must already have a size.
    QTRY_VERIFY(pret(&portail, QStringLiteral("boutique_") + seconde));
    auto* ligne = portail.findChild<QPushButton*>(QStringLiteral("boutique_") + seconde);
    QCOMPARE(ligne->text(), QStringLiteral("Marché"));
    QTest::mouseClick(ligne, Qt::LeftButton);
    // No waiting: the click must set the active shop before mouseClick returns. Only the change of
    // screen is allowed to lag.
    QCOMPARE(c->lire(activeBoutiqueIdProvider), std::optional<QString>(seconde));
    QTRY_VERIFY(ecran->isVisible());
    // The list must leave the widget tree, not merely be hidden, hence a lookup instead of a
    // visibility check.
    QTRY_VERIFY(!portail.findChild<QWidget*>(QStringLiteral("choixBoutique")));

    // Cleared again (change of shop): the list comes back.
    c->ecrire(activeBoutiqueIdProvider, std::optional<QString>());
    QTRY_VERIFY(visible(&portail, QStringLiteral("choixBoutique")));
    QVERIFY(!ecran->isVisible());

    // At the next start (a new container and gate), the list again: no shop is opened by itself.
    auto suivant = m_env->nouveauConteneur();
    auto* ecranSuivant = new QLabel(QStringLiteral("écran"));
    ActiveBoutiqueGate reprise(*suivant, ecranSuivant);
    reprise.show();
    QTRY_VERIFY(pret(&reprise, QStringLiteral("boutique_") + seconde));
    QVERIFY(visible(&reprise, QStringLiteral("choixBoutique")));
    QCOMPARE(suivant->lire(activeBoutiqueIdProvider), std::nullopt);
    QVERIFY(!ecranSuivant->isVisible());
}

void TestPortailBoutique::accesSuspenduSeDeconnecte()
{
    SessionBackend& s = m_env->session();
    const QString uid = s.connecterNouveauCompte();
    const QString refusee = m_env->nouvelleBoutique(QStringLiteral("autre"), QStringLiteral("Fermée"), {});
    s.semer(QStringLiteral("utilisateurs/") + uid,
            Carte{{QStringLiteral("boutiques_ids"), listeTextes({refusee})}});
    const auto routeur = routeurDeTest();
    // Declared before the container, which receives its address through the override, so the clock
    // outlives everything that reads it.
    HorlogeAvancable horloge;
    auto c = m_env->nouveauConteneur(
        {appRouterProvider.surchargerParValeur(routeur), horlogeProvider.surchargerParValeur(&horloge)});
    ActiveBoutiqueGate portail(*c, new QLabel(QStringLiteral("écran")));
    portail.show();
    QTRY_VERIFY(pret(&portail, QStringLiteral("boutonDeconnexion")));

    QTest::mouseClick(portail.findChild<QPushButton*>(QStringLiteral("boutonDeconnexion")), Qt::LeftButton);
    QTRY_VERIFY(!s.kit().auth().utilisateurActuel());
    // The pause before the sign-in screen is the clock's.
    QCOMPARE(routeur->emplacement(), QStringLiteral("/accueil"));
    // Advances by exactly the delay the screen's header declares, so the test follows if that
    // constant changes.
    horloge.avancer(std::chrono::milliseconds(delaiApresDeconnexionMs));
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/login"));
}

void TestPortailBoutique::demarreesDansLOrdre()
{
    QStringList ordre;
    auto temoin = [&ordre](const QString& nom) {
        // Returns a replacement provider body. Watching the active shop makes it run again when
        // the id changes: with no shop it adds nothing, and with "b-ordre" it adds its name. nom
        // is captured by value because it is gone once temoin returns, while ordre is shared by
        // the three.
        return [&ordre, nom](Ref& ref) {
            if (ref.watch(activeBoutiqueIdProvider))
                ordre << nom;
            return std::monostate{};
        };
    };
    // A bare container is enough, as the three starters are replaced and no session is involved.
    Conteneur c({demarrerSyncProvider.surchargerPar(temoin(QStringLiteral("miroir"))),
                 demarrerRejeuProvider.surchargerPar(temoin(QStringLiteral("rejeu"))),
                 demarrerColdStartProvider.surchargerPar(temoin(QStringLiteral("premier chargement")))});
    ActiveBoutiqueGate portail(c, new QLabel(QStringLiteral("écran")));
    portail.show();
    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(QStringLiteral("b-ordre")));
    // The whole list is compared, so a swapped pair or a name recorded twice does not match. The
    // parentheses keep the commas of the braces from splitting the macro arguments.
    QTRY_COMPARE(ordre, (QStringList{"miroir", "rejeu", "premier chargement"}));
}

void TestPortailBoutique::premierChargementPuisOuvertureSuivante()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Neuve"), /*premierChargement*/ true);
    {
        // The inner scope ends the first opening completely, container and gate included, while
        // the environment and its storage survive for the second.
        auto c = m_env->nouveauConteneur();
        QList<ColdStartPhase> phases;
        Abonnement suivi = c->ecouter(
            coldStartStateProvider,
            [&phases](const ColdStartState& e) {
                // Repeated notifications within a phase are merged: phase2, phase2, phase3 is kept
                // as phase2, phase3. A return to an earlier phase would still be recorded and fail
                // the comparison below.
                if (phases.isEmpty() || phases.back() != e.phase)
                    phases << e.phase;
            },
            /*immediat*/ true);
        // Made active before the profile is known (as by the shop creation): the first phase waits for it.
        c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
        auto* ecran = new QLabel(QStringLiteral("écran"));
        ActiveBoutiqueGate portail(*c, ecran);
        // The loading screen already exists once the gate is constructed, which lets the spy be
        // attached before the first display.
        auto* chargement = new EspionAffichage(portail.findChild<ColdStartLoadingScreen*>());
        portail.show();
        QTRY_VERIFY(phases.contains(ColdStartPhase::phase2));
        // The shop screen is awaited from phase2 on and not from the end of loading: the later
        // phases may go on behind it.
        QTRY_VERIFY(ecran->isVisible());
        QVERIFY(!portail.findChild<ColdStartLoadingScreen*>()->isVisible());
        // Shown during the first phase only.
        QCOMPARE(chargement->affichages, 1);
        // The remaining phases get 15 seconds, more than the default QTRY timeout.
        QTRY_VERIFY_WITH_TIMEOUT(phases.contains(ColdStartPhase::termine), 15000);
        QCOMPARE(phases, (QList<ColdStartPhase>{ColdStartPhase::verification, ColdStartPhase::phase1,
                                                ColdStartPhase::phase2, ColdStartPhase::phase3,
                                                ColdStartPhase::termine}));
        // The marker key ends with the shop id, so completion is remembered per shop and not for
        // the whole device.
        QCOMPARE(m_env->session().stockage().contenu().value(ColdStartController::prefixeMarqueur + boutique),
                 QStringLiteral("true"));
        // The mirror and the replay run for the shop as well.
        QVERIFY(c->contient(firestoreSyncServiceProvider));
        QVERIFY(c->contient(retryQueueServiceProvider));
    }
    // Same device, next opening: no loading screen.
    auto c = m_env->nouveauConteneur();
    bool chargementVu = false;
    Abonnement suivi = c->ecouter(coldStartStateProvider, [&chargementVu](const ColdStartState& e) {
        // Once true it stays true, so a brief pass through phase1 is caught even though the final
        // phase would no longer show it.
        chargementVu = chargementVu || e.phase == ColdStartPhase::phase1;
    });
    auto* ecran = new QLabel(QStringLiteral("écran"));
    ActiveBoutiqueGate portail(*c, ecran);
    auto* chargement = new EspionAffichage(portail.findChild<ColdStartLoadingScreen*>());
    portail.show();
    // No active shop is written this time: the gate has to open the owner's shop by itself before
    // this phase can be reached.
    QTRY_COMPARE(c->lire(coldStartStateProvider).phase, ColdStartPhase::demarrageNormal);
    QTRY_VERIFY(ecran->isVisible());
    QVERIFY(!chargementVu);
    QCOMPARE(chargement->affichages, 0);
}

void TestPortailBoutique::bandeauHorsLigne()
{
    m_env->nouveauProprietaire(QStringLiteral("Réseau"));
    auto c = m_env->nouveauConteneur();
    auto* ecran = new QLabel(QStringLiteral("écran"));
    ActiveBoutiqueGate portail(*c, ecran);
    portail.show();
    QTRY_VERIFY(ecran->isVisible());
    auto* bandeau = portail.findChild<OfflineBanner*>();
    QVERIFY(!bandeau->isVisible());
    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    QTRY_VERIFY(bandeau->isVisible());
    QCOMPARE(bandeau->findChild<QLabel*>(QStringLiteral("texteHorsLigne"))->text(),
             QStringLiteral("Hors ligne — les données affichées peuvent être obsolètes"));
    // QRect::bottom() is the last row inside the rectangle. A banner at y 0 with height 30 gives
    // 29, and a screen starting at 30 passes, so the banner pushes the screen down instead of
    // covering it.
    QVERIFY(bandeau->geometry().bottom() <= ecran->geometry().top());
    // Going back online must hide the banner again without reopening the gate.
    m_env->session().connectivite().signaler({TypeConnexion::Wifi});
    QTRY_VERIFY(!bandeau->isVisible());
}

// Creates the QApplication that widgets require, then runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPortailBoutique)
#include "test_portail_boutique.moc"
