/*
 * Runs the dealer contract screen against a backend session, checking both what the user sees and
 * what ends up stored. One data-driven check covers the summary line formatting on its own. Two
 * tests start the whole application and read the router's location to follow the redirects. The
 * last builds the screen alone in a plain window, so no route change takes it away once the
 * contract is accepted. Each backend test signs in first, because the actor document is stored
 * under the new account's uid.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "app/presentation/my_app.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/recrutement/contrat_dealer_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The dealer contract screen over the real backend and the router's redirect.
class TestContratDealer final : public QObject
{
    Q_OBJECT

private slots:
    // Test mode sends the standard paths to separate test folders, so a run leaves the user's own
    // settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void ligneResume_data();
    void ligneResume();
    void acceptation();
    void refus();
    void refusServeurPuisAcceptation();
};

// The bold part ends at the first full stop followed by a space: "Un. Deux. Trois" puts only "Un."
// in bold.
void TestContratDealer::ligneResume_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("premier point") << "Un. Deux. Trois"
                                   << "2. <b>Un.</b> Deux. Trois";
    // The final stop has no space after it, so there is no cut and the whole text is bold.
    QTest::newRow("sans point suivi d'espace") << "Tout en gras."
                                               << "2. <b>Tout en gras.</b>";
    // The text is escaped but the bold tags added around it are not, so "<b>" typed in a contract
    // line shows as characters.
    QTest::newRow("échappé") << "A<b>. c"
                             << "2. <b>A&lt;b&gt;.</b> c";
}

void TestContratDealer::ligneResume()
{
    // Runs once per row; the 2 passed below is the number printed as "2. " in each expected text.
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(ContratDealerScreen::_ligneResume(2, texte), attendu);
}

// Held on the screen with an older accepted version; "Valider" follows the box; once accepted the
// controls but the link are disabled and the redirect leads to the network home.
void TestContratDealer::acceptation()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = s.connecterNouveauCompte();
    // Seeded before the application starts. The accepted version V1.0 differs from the V1.1
    // expected at the end, which is what holds this dealer on the contract.
    s.semer("reseau/acteur-" + uid, Carte{{"uid", uid},
                                          {"statut", "actif"},
                                          {"statut_cycle_vie", "dealer"},
                                          {"contrat_dealer_version_acceptee", "V1.0 du 01/01/2026"}});
    auto c = env.nouveauConteneur();
    MyApp racine(*c);
    racine.resize(1366, 768);
    racine.show();
    const std::shared_ptr<Routeur> routeur = c->lire(appRouterProvider);
    // The redirect happens asynchronously, so the location is polled until it matches or the
    // timeout expires.
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/contrat"));
    auto* valider = racine.findChild<PrimaryButton*>("boutonValider");
    auto* caseAcceptation = racine.findChild<QCheckBox*>("caseAcceptation");
    QVERIFY(!valider->isEnabled());
    caseAcceptation->setChecked(true);
    QVERIFY(valider->isEnabled());
    caseAcceptation->setChecked(false);
    QVERIFY(!valider->isEnabled());
    // The user is held here, so the screen must offer no back button.
    QVERIFY(!racine.findChild<QWidget*>("boutonRetour"));
    QVERIFY(!capturerEcran(&racine, QStringLiteral("contrat_dealer")).isEmpty());

    caseAcceptation->setChecked(true);
    valider->click();
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau"));
    // Leaving the contract page is not enough: the newly accepted version must also have replaced
    // V1.0 in the store.
    QCOMPARE(s.lireStocke("reseau/acteur-" + uid)->valeur("contrat_dealer_version_acceptee"),
             Valeur("V1.1 du 24/10/2026"));
}

// "Annuler" changes nothing; "Me déconnecter" signs out and leads to the sign-in page.
void TestContratDealer::refus()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = s.connecterNouveauCompte();
    // No life cycle status and no accepted version here: the required flag is enough to bring the
    // user to the contract.
    s.semer("reseau/acteur-" + uid,
            Carte{{"uid", uid}, {"statut", "actif"}, {"contrat_dealer_requis", true}});
    auto c = env.nouveauConteneur();
    MyApp racine(*c);
    racine.resize(1366, 768);
    racine.show();
    const std::shared_ptr<Routeur> routeur = c->lire(appRouterProvider);
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/reseau/contrat"));
    auto* refuser = racine.findChild<SecondaryButton*>("boutonRefuser");
    // The answer has to be set before the click, since the click is what asks for confirmation.
    prevoirReponseConfirmation(false);
    refuser->click();
    // A declined confirmation changes nothing that could be polled, so a fixed delay gives an
    // unwanted navigation or sign-out time to show up.
    QTest::qWait(100);
    QCOMPARE(routeur->emplacement(), QStringLiteral("/reseau/contrat"));
    QVERIFY(s.kit().auth().utilisateurActuel());
    prevoirReponseConfirmation(true);
    refuser->click();
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/login"));
    QVERIFY(!s.kit().auth().utilisateurActuel());
}

// A server refusal shows its message alone and leaves the controls; once accepted, the box shows and only
// the link stays usable.
void TestContratDealer::refusServeurPuisAcceptation()
{
    // No actor document is seeded at first, which makes the first acceptance fail with the unknown
    // account message.
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString uid = s.connecterNouveauCompte();
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    // The window owns the screen and is declared after the container, so both widgets are
    // destroyed before it.
    auto* ecran = new ContratDealerScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    auto* valider = ecran->findChild<PrimaryButton*>("boutonValider");
    auto* refuser = ecran->findChild<SecondaryButton*>("boutonRefuser");
    auto* caseAcceptation = ecran->findChild<QCheckBox*>("caseAcceptation");
    auto* erreur = ecran->findChild<QLabel*>("erreurContrat");
    caseAcceptation->setChecked(true);
    valider->click();
    QTRY_VERIFY(erreur->isVisible());
    QCOMPARE(erreur->text(), QStringLiteral("Compte réseau introuvable."));
    // Polled because the button's action may come back slightly after the message appears.
    QTRY_VERIFY(valider->aUneAction());
    QVERIFY(refuser->aUneAction());
    QVERIFY(!ecran->findChild<QLabel*>("contratAccepte")->isVisible());

    // With the document now present, the same screen and the box still ticked are enough for the
    // retry to succeed.
    s.semer("reseau/acteur-" + uid,
            Carte{{"uid", uid}, {"statut", "actif"}, {"contrat_dealer_requis", true}});
    valider->click();
    // From here the accepted state is final: the error is hidden, both buttons lose their action
    // and the box is locked.
    QTRY_VERIFY(estVisible(ecran->findChild<QLabel*>("contratAccepte")));
    QVERIFY(!erreur->isVisible());
    QVERIFY(!valider->aUneAction());
    QVERIFY(!refuser->aUneAction());
    QVERIFY(!caseAcceptation->isEnabled());
    QVERIFY(ecran->findChild<QPushButton*>("lireContratComplet")->isEnabled());
}

// The moc output is included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestContratDealer)
#include "test_contrat_dealer.moc"
