/*
 * Drives session changes through the shell and checks what the user would see: accounts and stored
 * profiles are changed in a backend, and the router's location, banners and screens must follow.
 * Each test builds its own provider container, so router and widgets start fresh, while the
 * backend is shared by the whole run. Cleanup signs out whoever is still signed in, because the
 * tests count on starting signed out. The legal screen test goes without the backend and feeds the
 * profile provider from its own stream. Effects that need the event loop are awaited with QTRY
 * checks.
 */
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/session/reinitialisation_session.h"
#include "app/presentation/my_app.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/informations/mentions_legales_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"

using namespace Qt::StringLiterals;

// The root view over the real backend: its router follows sign-ins and profiles, its banners stand
// above every screen, and the disabled-account screen signs the user out.
class TestSessionShell final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void redirectionSuitConnexionEtProfil();
    void bandeauxAuDessusDeChaqueEcran();
    void compteDesactiveDeconnecteApresDeuxSecondes();
    void compteDesactiveBoutonDeconnecteAussitot();
    void mentionsLegalesSuiventLeProfil();

private:
    // A network actor whose account is disabled, signed out; gives its uid.
    QString acteurDesactive();

    // Built once in initTestCase and kept for the whole run; the tests that sign in create an
    // account of their own instead of expecting an empty backend.
    std::unique_ptr<SessionBackend> m_s;
};

void TestSessionShell::initTestCase()
{
    // Comes before the backend is built, so that standard paths looked up from here on point to
    // Qt's test locations and not to the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    m_s = std::make_unique<SessionBackend>();
}

void TestSessionShell::cleanup()
{
    // Qt Test also calls this after a check has failed and left its test early, so the next test
    // still starts signed out. Tests that already signed out, or never signed in, skip the call.
    if (m_s->kit().auth().utilisateurActuel()) {
        m_s->deconnecter();
    }
}

QString TestSessionShell::acteurDesactive()
{
    const QString uid = m_s->connecterNouveauCompte();
    m_s->deconnecter();
    // The uid is part of the document path, so the account has to be created first. Callers later
    // sign in with the returned uid and meet the suspended status from the start.
    m_s->semer(u"reseau/acteur-"_s + uid, Carte{{u"uid"_s, uid}, {u"statut"_s, u"suspendu"_s}});
    return uid;
}

void TestSessionShell::redirectionSuitConnexionEtProfil()
{
    const QString uid = m_s->connecterNouveauCompte();
    m_s->deconnecter();
    const QString acteur = u"reseau/acteur-"_s + uid;
    m_s->semer(acteur, Carte{{u"uid"_s, uid}, {u"statut"_s, u"actif"_s}});

    Conteneur conteneur;
    const std::shared_ptr<Routeur> routeur = conteneur.lire(appRouterProvider);
    routeur->demarrer();
    QCOMPARE(routeur->emplacement(), u"/login"_s);
    // Signed out, a request for another page must end on the login page at once, without waiting
    // for the event loop.
    routeur->go(u"/mon-profil"_s);
    QCOMPARE(routeur->emplacement(), u"/login"_s);

    m_s->connecter(uid);
    QTRY_COMPARE(routeur->emplacement(), u"/reseau"_s);
    // The container must still hand out the same router after the sign-in; a router rebuilt on
    // each session change would leave widgets holding the old one.
    QCOMPARE(conteneur.lire(appRouterProvider), routeur);

    // Overwrites the profile while its user is signed in: the redirection has to react to the
    // stored document, not just to the sign-in.
    m_s->semer(acteur, Carte{{u"uid"_s, uid}, {u"statut"_s, u"suspendu"_s}});
    QTRY_COMPARE(routeur->emplacement(), u"/compte-desactive"_s);

    m_s->deconnecter();
    QTRY_COMPARE(routeur->emplacement(), u"/login"_s);
}

void TestSessionShell::bandeauxAuDessusDeChaqueEcran()
{
    Conteneur conteneur;
    MyApp racine(conteneur);
    racine.resize(480, 640);
    racine.show();
    QCOMPARE(racine.windowTitle(), u"TALVO"_s);
    const std::shared_ptr<Routeur> routeur = conteneur.lire(appRouterProvider);
    auto* cookies = racine.findChild<QWidget*>(u"bandeauCookies"_s);
    auto* erreur = racine.findChild<QWidget*>(u"bandeauErreurSession"_s);
    QVERIFY(cookies && erreur);
    QVERIFY(!erreur->isVisible());

    conteneur.ecrire(erreurReinitialisationSessionProvider, std::optional<QString>(u"Remise incomplète"_s));
    for (const QString& emplacement : {u"/login"_s, u"/register"_s}) {
        routeur->go(emplacement);
        QCOMPARE(routeur->emplacement(), emplacement);
        QTRY_VERIFY(erreur->isVisible());
        // Qt moves a raised widget to the end of its parent's children, so the position in this
        // list gives the stacking: screen host, then cookies, then error.
        const QObjectList enfants = racine.children();
        QVERIFY2(enfants.indexOf(routeur->hote()) < enfants.indexOf(cookies), qPrintable(emplacement));
        QVERIFY2(enfants.indexOf(cookies) < enfants.indexOf(erreur), qPrintable(emplacement));
        // The topmost widget at that point may be a label or button inside the banner, so a
        // descendant counts as well as the banner itself.
        QWidget* dessus = racine.childAt(erreur->geometry().center());
        QVERIFY2(dessus == erreur || erreur->isAncestorOf(dessus), qPrintable(emplacement));
    }
    QCOMPARE(erreur->findChild<QLabel*>(u"texteErreurSession"_s)->text(), u"Remise incomplète"_s);
    // Both values are in the root's coordinates: at a height of 640, each bottom is 639.
    QVERIFY(erreur->geometry().bottom() == racine.rect().bottom());
    QVERIFY(!capturerEcran(&racine, u"bandeau_erreur_session"_s).isEmpty());

    auto* fermer = erreur->findChild<QToolButton*>(u"fermerErreurSession"_s);
    QCOMPARE(fermer->toolTip(), u"Fermer"_s);
    QTest::mouseClick(fermer, Qt::LeftButton);
    QCOMPARE(conteneur.lire(erreurReinitialisationSessionProvider), std::nullopt);
    QTRY_VERIFY(!erreur->isVisible());
}

void TestSessionShell::compteDesactiveDeconnecteApresDeuxSecondes()
{
    const QString uid = acteurDesactive();
    // Declared before the container, which receives its address, so it is destroyed after the
    // container and the root view.
    HorlogeFixe horloge(Horloge::systeme().maintenant());
    Conteneur conteneur({horlogeProvider.surchargerParValeur(&horloge)});
    MyApp racine(conteneur);
    racine.show();
    const std::shared_ptr<Routeur> routeur = conteneur.lire(appRouterProvider);

    m_s->connecter(uid);
    QTRY_COMPARE(routeur->emplacement(), u"/compte-desactive"_s);
    auto* ecran = racine.findChild<QWidget*>(u"compteDesactiveScreen"_s);
    QVERIFY(ecran && ecran->isVisible());
    QCOMPARE(ecran->findChild<QLabel*>(u"texteCompteDesactive"_s)->text(), u"Ce compte a été désactivé."_s);
    QCOMPARE(ecran->findChild<BoutonApp*>(u"retourConnexion"_s)->text(), u"Retour à la connexion"_s);
    QVERIFY(!capturerEcran(&racine, u"compte_desactive"_s).isEmpty());

    // Signed out once the clock has run two seconds from the screen's showing, not before.
    horloge.avancerMillisecondes(1900);
    // Gives a sign-out that came too early the chance to run, so that the next check would catch
    // it at 1900 ms.
    QCoreApplication::processEvents();
    QVERIFY(m_s->kit().auth().utilisateurActuel().has_value());
    // Brings the total to 1900 + 100 = 2000 ms, the exact limit.
    horloge.avancerMillisecondes(100);
    QTRY_VERIFY(!m_s->kit().auth().utilisateurActuel().has_value());
    QTRY_COMPARE(routeur->emplacement(), u"/login"_s);
}

void TestSessionShell::compteDesactiveBoutonDeconnecteAussitot()
{
    const QString uid = acteurDesactive();
    // A clock that never moves: only the button can sign out.
    HorlogeFixe horloge(Horloge::systeme().maintenant());
    Conteneur conteneur({horlogeProvider.surchargerParValeur(&horloge)});
    MyApp racine(conteneur);
    racine.show();
    const std::shared_ptr<Routeur> routeur = conteneur.lire(appRouterProvider);
    m_s->connecter(uid);
    QTRY_COMPARE(routeur->emplacement(), u"/compte-desactive"_s);

    QTest::mouseClick(racine.findChild<BoutonApp*>(u"retourConnexion"_s), Qt::LeftButton);
    QTRY_VERIFY(!m_s->kit().auth().utilisateurActuel().has_value());
    QTRY_COMPARE(routeur->emplacement(), u"/login"_s);
}

// The routed legal screen follows the profile provider: three documents while it loads, the dealer
// contract once an active dealer's profile arrives.
void TestSessionShell::mentionsLegalesSuiventLeProfil()
{
    // The provider override captures this emitter by reference, so it must outlive the container.
    // Nothing is emitted before the first visibility checks, which therefore see the loading
    // state.
    Emetteur<std::optional<AppUserProfile>> profils;
    Conteneur conteneur(
        {currentUserProfileProvider.surchargerPar([&profils](Ref&) { return profils.flux(); })});
    MentionsLegalesScreen ecran(conteneur);
    ecran.show();
    auto* contrat = ecran.findChild<QPushButton*>(u"documentContratDealer"_s);
    QVERIFY(ecran.findChild<QPushButton*>(u"documentCgv"_s)->isVisible());
    QVERIFY(!contrat->isVisible());

    AppUserProfile dealer;
    dealer.uid = u"u1"_s;
    dealer.typeCompte = AppTypeCompte::reseau;
    dealer.statutReseau = u"actif"_s;
    profils.emettre(dealer);
    QTRY_VERIFY(contrat->isVisible());
    // The network status stays "actif" here; the life-cycle status alone must be enough to hide
    // the contract again.
    dealer.statutCycleVie = u"candidat"_s;
    profils.emettre(dealer);
    QTRY_VERIFY(!contrat->isVisible());
}

QTEST_MAIN(TestSessionShell)
#include "test_session_shell.moc"
