/*
 * Runs the network home screen as a user would, with clicks and typed keys, and checks widget
 * texts, stored documents and the router's location. A test seeds documents through the session
 * backend, signs an account in, then calls ouvrir, which builds the router, the container and the
 * screen in that order. Widgets are found by object name, and results that arrive through streams
 * or server calls are polled with the QTRY macros. The fee breakdown test works on its dialog
 * alone, without a screen. Teardown follows a fixed order, because the screen keeps using the
 * container while it lives.
 */
#include <memory>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/router/app_routes.h"
#include "app/presentation/screens/reseau/dialogue_transfert_credit_talvo.h"
#include "app/presentation/screens/reseau/dialogue_ventilation_frais.h"
#include "app/presentation/screens/reseau/dialogues_reseau_admin.h"
#include "app/presentation/screens/reseau/reseau_home_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

using namespace Qt::StringLiterals;

namespace
{

// Gives null when no visible widget has that name or when the widget is not a button. Callers that
// use the result directly rely on an earlier wait having shown that the page is built.
QAbstractButton* bouton(QWidget* racine, const QString& nom)
{
    return qobject_cast<QAbstractButton*>(visible(racine, nom));
}

void saisir(QWidget* dialogue, const QString& champ, const QString& valeur)
{
    // The field must exist in the dialog, since the result of findChild is used unchecked.
    // Clearing first lets a test fill the same field twice: without it, typing 400 after 600 would
    // leave 600400.
    QLineEdit* saisie = dialogue->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    // Real key events go through the line edit's own input handling, so textEdited is emitted,
    // which a plain setText would not do.
    QTest::keyClicks(saisie, valeur);
}

void confirmer(QWidget* dialogue)
{
    QTest::mouseClick(dialogue->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
}

// Takes the day before the month. 10:00 UTC falls on the same calendar day in every zone from
// UTC-10 to UTC+13, so a text such as 5/3/2026 does not hang on the machine's time zone.
Valeur date(int jour, int mois)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, mois, jour), QTime(10, 0), Qt::UTC));
}

// Builds the map shape shared by the fee and bonus settings: a type, "pourcentage" or
// "montant_fixe" in these tests, and the number that goes with it.
Carte regle(const char* type, Valeur valeur)
{
    return Carte{{"type", type}, {"valeur", std::move(valeur)}};
}

} // namespace

// The network home on the real backend, with a seeded network (a super-dealer, its dealer, the dealer's
// own dealer and the shops it sponsors): what each account sees, the figures and lists, and the
// operations run end to end.
class TestReseauHomeScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    // Qt Test calls init and cleanup around each test function, and around each data row of
    // ventilation, so no seeded document or open window passes from one case to the next.
    void init();
    void cleanup();
    void accesSelonLeCompte();
    void pageDuDealer();
    void creationDUnDealer();
    // Qt Test pairs this with ventilation through the _data suffix. Renaming one of the two
    // without the other would leave the test without its rows.
    void ventilation_data();
    void ventilation();
    void operationsDuPortefeuille();
    void codeDeParrainage();

private:
    // Signs in a new account with that network document (none when empty) and opens the home.
    QString ouvrirActeur(const Carte& acteur);
    void ouvrir();
    // Polls up to ten seconds for a visible dialog of type T under the screen. Only the first
    // match is looked at, so a closed dialog of the same type that still exists keeps the wait
    // going. Returns null on timeout, which callers check with QVERIFY.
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
    // Empty when there is no message bar or when it is hidden, so a QTRY_COMPARE can poll it from
    // before the message appears.
    QString message() const
    {
        auto* barre = m_fenetre->findChild<BarreMessage*>();
        return barre && barre->isVisible() ? barre->texte() : QString();
    }

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    // Owns the screen through the Qt parent link, so resetting the window also deletes what
    // m_ecran points to.
    std::unique_ptr<QWidget> m_fenetre;
    std::shared_ptr<Routeur> m_routeur;
    // Not owned. It dangles after cleanup until the next ouvrir sets it again.
    ReseauHomeScreen* m_ecran = nullptr;
};

void TestReseauHomeScreen::init()
{
    // Only the environment is made here. The tests seed their documents and sign in first, then
    // open the screen themselves.
    m_env = std::make_unique<EnvironnementBoutique>();
}

void TestReseauHomeScreen::cleanup()
{
    // The window goes first because the screen was built on a reference to the container. Detached
    // tasks are then awaited while the container and the backend still exist, and the environment
    // that served them all goes last.
    m_fenetre.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_routeur.reset();
    m_env.reset();
}

QString TestReseauHomeScreen::ouvrirActeur(const Carte& acteur)
{
    const QString uid = m_env->session().connecterNouveauCompte();
    if (!acteur.estVide()) {
        // The uid is known only after signing in, so a copy of the given card receives it. The
        // field and the document's path then carry the same identifier.
        Carte c = acteur;
        c.inserer(QStringLiteral("uid"), Valeur(uid));
        m_env->session().semer(QStringLiteral("reseau/") + uid, c);
    }
    ouvrir();
    return uid;
}

// Must run after the account is signed in and its documents are seeded. Calling it a second time
// needs a cleanup and an init in between, as accesSelonLeCompte does.
void TestReseauHomeScreen::ouvrir()
{
    const auto page = [](const EtatNavigation&) { return new QWidget; };
    // The routes are the start page and the two places these tests navigate to. Each one builds an
    // empty widget, since only the location is checked and the screen under test is created by
    // hand below.
    m_routeur = std::make_shared<Routeur>(std::vector<Route>{{QStringLiteral("/reseau"), page},
                                                             {QStringLiteral("/login"), page},
                                                             {QStringLiteral("/reseau/mes-dettes"), page}},
                                          QStringLiteral("/reseau"));
    m_routeur->demarrer();
    // The override makes the screen navigate with the router kept in m_routeur, so the tests can
    // read where a click led.
    m_conteneur = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_ecran = new ReseauHomeScreen(*m_conteneur, m_fenetre.get());
    m_ecran->resize(m_fenetre->size());
    // Showing the window is what makes its children visible. Without it every isVisible check
    // would fail, even for widgets that are correctly built.
    m_fenetre->show();
}

// A shop owner is refused; a network account whose own document is missing only waits.
void TestReseauHomeScreen::accesSelonLeCompte()
{
    m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("etatReseau")),
                              QStringLiteral("— Accès restreint —"), 15000);
    // Teardown and setup are called by hand so that the second account starts on a new
    // environment, with nothing left of the shop owner's session.
    cleanup();
    init();

    const QString uid = m_env->session().connecterNouveauCompte();
    // The document carries the right uid but sits at reseau/acteur-<uid>, so nothing exists at
    // reseau/<uid>, the path the other tests use for an actor's own profile.
    m_env->session().semer(QStringLiteral("reseau/acteur-") + uid, Carte{{"uid", uid}, {"type", "dealer"}});
    ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("indicateurChargement")), 15000);
    // The indicator would also show during a normal start. Looking again after 300 ms checks that
    // the page stays in the waiting state and does not move on to a profile or to the refusal
    // text.
    QTest::qWait(300);
    QVERIFY(visible(m_ecran, QStringLiteral("indicateurChargement")));
    QVERIFY(!visible(m_ecran, QStringLiteral("nomActeur")) &&
            !visible(m_ecran, QStringLiteral("etatReseau")));
}

// A preselected dealer with empty balances: no creation button, every operation button disabled, no
// collaborators; open debts summed (a settled one left out), both histories, sponsored shops and the
// minimum of an absent field.
void TestReseauHomeScreen::pageDuDealer()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("boutiques/bp1"), Carte{{"nom_enc", "Boutique Parrainée"}});
    // The withdrawal rule is seeded with a type and a value but no minimum, which is the absent
    // field behind the text "Montant minimum : 0" checked below.
    s.semer(QStringLiteral("config/reseau"), Carte{{"frais_retrait_wallet", regle("pourcentage", 2)}});
    const QString uid = m_env->session().connecterNouveauCompte();
    // The open debts give 1500 + 2500 = 4000 over two entries. Counting the settled d3 would show
    // 4900 and three.
    for (const auto& [id, reste, statut] :
         {std::tuple{"d1", 1500, "ouverte"}, std::tuple{"d2", 2500, "ouverte"},
          std::tuple{"d3", 900, "soldee"}})
        s.semer(QStringLiteral("dettes_credit_talvo/") + QString::fromLatin1(id),
                Carte{{"acteur_id", uid},
                      {"reste_fcfa_enc", reste},
                      {"statut", statut},
                      {"date_creation", date(1, 3)}});
    const QString chemin = QStringLiteral("reseau/") + uid;
    // The two movements differ in sign, status and day, so that amount, subtitle and colour can
    // each be told apart in the history rows.
    s.semer(chemin + QStringLiteral("/mouvements_wallet/m1"),
            Carte{{"type", "retrait"}, {"montant_enc", -2000}, {"statut", "rejete"}, {"date", date(4, 3)}});
    s.semer(chemin + QStringLiteral("/mouvements_wallet/m2"),
            Carte{{"type", "commission"}, {"montant_enc", 1500}, {"statut", "valide"}, {"date", date(5, 3)}});
    s.semer(QStringLiteral("reseau/sous-dealer"),
            Carte{{"nom", "Sous Dealer"}, {"type", "dealer"}, {"parent_id", uid}, {"statut", "suspendu"}});
    s.semer(chemin, Carte{{"uid", uid},
                          {"nom", "Dealer Un"},
                          {"type", "dealer"},
                          {"position", "dealer"},
                          {"statut", "actif"},
                          {"statut_cycle_vie", "preselectionne"},
                          {"wallet_enc", 0},
                          {"solde_credits_talvo_enc", 0},
                          {"boutiques_ids", listeTextes({QStringLiteral("bp1")})}});
    ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("nomActeur")), QStringLiteral("Dealer Un"),
                              15000);
    QCOMPARE(texte(m_ecran, QStringLiteral("positionActeur")), QStringLiteral("Dealer"));
    QCOMPARE(texte(m_ecran, QStringLiteral("identifiantActeur")), uid);
    QVERIFY(!visible(m_ecran, QStringLiteral("creerEnfant")));
    QVERIFY(!visible(m_ecran, QStringLiteral("mesCollaborateurs")));
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("enfant_sous-dealer")), 10000);
    // These buttons are used without a null check, so the wait for the child's row above has to
    // come first: crediterEnfant and transfererCredit are buttons of such a row. Passing the name
    // to QVERIFY2 tells which button failed.
    for (const char* nom :
         {"demanderRetrait", "convertirCredit", "crediterBoutique", "crediterEnfant", "transfererCredit"})
        QVERIFY2(!bouton(m_ecran, QString::fromLatin1(nom))->isEnabled(), nom);
    // The lookup starts from the child's row, not from the screen, so the status read is this
    // child's own.
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("enfant_sous-dealer")), QStringLiteral("statutEnfant")),
             QStringLiteral("suspendu"));

    // Debts are polled separately because the profile and the children being shown does not prove
    // that the debts have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("sousTitreTuileDettes")),
                              QStringLiteral("4 000 FCFA restants — 2 dettes ouvertes"), 10000);
    QVERIFY(texte(m_ecran, QStringLiteral("texteBanniereDette"))
                .startsWith(QStringLiteral("Vous avez une dette de 4 000 FCFA envers TALVO.")));
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("nomBoutique")),
                              QStringLiteral("Boutique Parrainée"), 10000);
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("montantMinimum")), QStringLiteral("Montant minimum : 0"));

    bouton(m_ecran, QStringLiteral("historiqueOvami"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("mouvement_m2")), 10000);
    QWidget* rejete = visible(m_ecran, QStringLiteral("mouvement_m1"));
    // A rejected movement shows its status where a validated one shows its date, and its amount
    // stays displayed with the minus sign.
    QCOMPARE(texte(rejete, QStringLiteral("sousTitre")), QStringLiteral("Rejeté"));
    QCOMPARE(texte(rejete, QStringLiteral("montant")), QStringLiteral("-2000"));
    QVERIFY(visible(rejete, QStringLiteral("montant"))->styleSheet().contains(QStringLiteral("111827")));
    QWidget* valide = visible(m_ecran, QStringLiteral("mouvement_m2"));
    QCOMPARE(texte(valide, QStringLiteral("sousTitre")), QStringLiteral("5/3/2026"));
    QCOMPARE(texte(valide, QStringLiteral("montant")), QStringLiteral("+1500"));
    QVERIFY(visible(valide, QStringLiteral("montant"))->styleSheet().contains(QStringLiteral("16a34a")));
    // Delivers the pending layout requests at once, so the screenshot is taken with the rows in
    // their final places.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    capturerEcran(m_fenetre.get(), QStringLiteral("reseau_home_dealer"));

    // A settled debt alone: the tile in the singular with 0, no banner.
    s.semer(QStringLiteral("dettes_credit_talvo/d1"), Carte{{"acteur_id", uid},
                                                            {"reste_fcfa_enc", 0},
                                                            {"statut", "soldee"},
                                                            {"date_creation", date(1, 3)}});
    // Both open debts are overwritten one after the other, so the tile may pass through a state
    // with one open debt of 2 500 before it reaches zero. The polling comparison below waits for
    // the last state.
    s.semer(QStringLiteral("dettes_credit_talvo/d2"), Carte{{"acteur_id", uid},
                                                            {"reste_fcfa_enc", 0},
                                                            {"statut", "soldee"},
                                                            {"date_creation", date(1, 3)}});
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("sousTitreTuileDettes")),
                              QStringLiteral("0 FCFA restants — 0 dette ouverte"), 10000);
    QVERIFY(!visible(m_ecran, QStringLiteral("banniereDette")));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("tuileDettes")), Qt::LeftButton);
    // The location can only become this one because ouvrir declares the route.
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/reseau/mes-dettes"));
}

// A super-dealer with a zone creates dealers: the checks in order, then the new dealer among the
// children; a taken e-mail ends under "Mon réseau" with its own message.
void TestReseauHomeScreen::creationDUnDealer()
{
    const QString uid = ouvrirActeur(Carte{{"nom", "Super Un"},
                                           {"type", "superdealer"},
                                           {"position", "superdealer"},
                                           {"zone", "Zone A"},
                                           {"statut", "actif"},
                                           {"wallet_enc", 0},
                                           {"solde_credits_talvo_enc", 0}});
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("positionActeur")),
                              QStringLiteral("Super-dealer — Zone A"), 15000);
    QCOMPARE(bouton(m_ecran, QStringLiteral("creerEnfant"))->text(), QStringLiteral("Créer un Dealer"));
    QCOMPARE(texte(m_ecran, QStringLiteral("aucunEnfant")),
             QStringLiteral("Aucun acteur rattaché pour le moment."));

    // The first pass uses a new address and the second the signed-in account's own, which is
    // certain to be taken. The form is filled the same way both times, so the address alone
    // decides the outcome.
    for (const QString& email : {QStringLiteral("nouveau.dealer@talvo.fr"), m_env->session().emailDe(uid)}) {
        // After a creation the page is rebuilt on the next turn of the event loop.
        QTRY_VERIFY(bouton(m_ecran, QStringLiteral("creerEnfant")));
        bouton(m_ecran, QStringLiteral("creerEnfant"))->click();
        auto* d = dialogue<DialogueCreerActeur>();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Créer un Dealer"));
        // No choice of type is offered to this actor: the button and the dialog title already name
        // the one type it creates.
        QVERIFY(!d->findChild<QWidget*>(QStringLiteral("choixType")));
        saisir(d, QStringLiteral("champNom"), QStringLiteral("Awa"));
        saisir(d, QStringLiteral("champEmail"), email);
        // Seven characters are typed but only five remain without the surrounding spaces. The
        // refusal shows that the minimum of six applies to the trimmed password.
        saisir(d, QStringLiteral("champMotDePasse"), QStringLiteral(" 12345 "));
        confirmer(d);
        QCOMPARE(texte(d, QStringLiteral("erreurDialogue")),
                 QStringLiteral("Nom, email et mot de passe (6 caractères min.) requis."));
        // Seven characters without spaces pass the first check, so the error moves on to the
        // address fields, which are still empty. Both errors are read without waiting, because the
        // click handler sets them before it returns.
        saisir(d, QStringLiteral("champMotDePasse"), QStringLiteral("secret1"));
        confirmer(d);
        QCOMPARE(texte(d, QStringLiteral("erreurDialogue")),
                 QStringLiteral("Région, ville et adresse sont obligatoires."));
        saisir(d, QStringLiteral("champRegion"), QStringLiteral("Littoral"));
        saisir(d, QStringLiteral("champVille"), QStringLiteral("Douala"));
        saisir(d, QStringLiteral("champAdresse"), QStringLiteral("Akwa"));
        confirmer(d);
        QTRY_VERIFY(!d->isVisible());
        // The dialog closes before the server has answered. The busy widget disappearing marks the
        // end of the call, and only then can the outcome be read.
        QTRY_VERIFY_WITH_TIMEOUT(!visible(m_ecran, QStringLiteral("occupation")), 15000);
        // The taken address gives no success message. Its error is checked after the loop, as the
        // second pass comes last.
        if (email != m_env->session().emailDe(uid))
            QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Dealer créé avec succès."), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurReseau")),
                              QStringLiteral("Cet email est déjà utilisé par un autre compte."), 10000);
    QString cree;
    // The new identifier is not known in advance, so it is read from the row that shows the typed
    // name. The prefix enfant_ has seven characters, hence mid(7): enfant_abc gives abc.
    for (QWidget* w : m_ecran->findChildren<QWidget*>())
        if (w->isVisible() && w->objectName().startsWith(u"enfant_") &&
            texte(w, QStringLiteral("nomEnfant")) == u"Awa")
            cree = w->objectName().mid(7);
    QVERIFY(!cree.isEmpty());
    const Carte stocke = *m_env->session().lireStocke(QStringLiteral("reseau/") + cree);
    QCOMPARE(stocke.valeur(QStringLiteral("parent_id")), Valeur(uid));
    QCOMPARE(stocke.valeur(QStringLiteral("type")), Valeur("dealer"));
    // The country code is stored although the test types no country in the form.
    QCOMPARE(stocke.valeur(QStringLiteral("pays_code")), Valeur("CM"));
}

void TestReseauHomeScreen::ventilation_data()
{
    QTest::addColumn<Carte>("regle");
    QTest::addColumn<bool>("net");
    QTest::addColumn<QString>("saisi");
    QTest::addColumn<QStringList>("lignes"); // debit, fee, net
    QTest::addColumn<double>("envoye");      // 0: refused
    QTest::newRow("2 % au débit") << regle("pourcentage", 2) << false << "10000"
                                  << QStringList{u"10000"_s, u"200"_s, u"9800"_s} << 10000.0;
    // In net mode the debit is worked back from the net: 9800 / (1 - 0.02) = 10000, the mirror of
    // the row above.
    QTest::newRow("2 % au net") << regle("pourcentage", 2) << true << "9800"
                                << QStringList{u"10000"_s, u"200"_s, u"9800"_s} << 10000.0;
    // A fixed fee is added to the wished net, 1000 + 500 = 1500, with no division.
    QTest::newRow("500 fixes au net") << regle("montant_fixe", 500) << true << "1000"
                                      << QStringList{u"1500"_s, u"500"_s, u"1000"_s} << 1500.0;
    // The fee cannot exceed the amount: 500 on 300 is cut to 300, the net is 0 and not -200, and
    // the dialog still accepts.
    QTest::newRow("frais bornés au montant")
        << regle("montant_fixe", 500) << false << "300" << QStringList{u"300"_s, u"300"_s, u"0"_s} << 300.0;
    // Working back from the net would divide by 1 - 1 = 0. The expected result is a debit equal to
    // the net, with no fee.
    QTest::newRow("100 % au net") << regle("pourcentage", 100) << true << "700"
                                  << QStringList{u"700"_s, u"0"_s, u"700"_s} << 700.0;
    // 10000 / 0.97 is about 10309.28. The lines show 10309 and 309, while the amount handed on
    // keeps its decimals.
    QTest::newRow("3 % au net, non arrondi") << regle("pourcentage", 3) << true << "10000"
                                             << QStringList{u"10309"_s, u"309"_s, u"10000"_s} << 10000 / 0.97;
    // 19700 / 0.98 is about 20102.04, above the balance of 20000, although 19700 alone would fit.
    QTest::newRow("débit au-delà du solde, net dans le solde")
        << regle("pourcentage", 2) << true << "19700" << QStringList{u"20102"_s, u"402"_s, u"19700"_s} << 0.0;
}

// The child wallet credit's breakdown follows the mode and the field; the unrounded debit is kept, and a
// debit above the balance (20000) is refused even when the net would fit.
void TestReseauHomeScreen::ventilation()
{
    // This local variable hides the helper function of the same name for the rest of the method.
    QFETCH(Carte, regle);
    QFETCH(bool, net);
    QFETCH(QString, saisi);
    QFETCH(QStringList, lignes);
    QFETCH(double, envoye);
    const TextesVentilation textes{u"Créditer Awa"_s, u"Montant net souhaité par Awa"_s,
                                   u"Montant net reçu par Awa : "_s};
    // The dialog is built directly, with no screen or container, so cleanup later resets pointers
    // that were never set. The rule goes through depuisFirestore, in the same map shape as the
    // config documents.
    DialogueVentilationFrais d(textes, Nombre(20000), AppConfigFrais::depuisFirestore(Valeur(regle)));
    d.show();
    // Rows in debit mode click nothing and so rely on debit being the mode the dialog opens in.
    if (net)
        QTest::mouseClick(visible(&d, QStringLiteral("modeNet")), Qt::LeftButton);
    saisir(&d, QStringLiteral("champMontant"), saisi);
    QCOMPARE(texte(&d, QStringLiteral("montantDebite")), u"Montant débité : "_s + lignes[0]);
    QCOMPARE(texte(&d, QStringLiteral("fraisRetrait")), u"Frais : "_s + lignes[1]);
    QCOMPARE(texte(&d, QStringLiteral("montantNetRecu")), u"Montant net reçu par Awa : "_s + lignes[2]);
    confirmer(&d);
    if (envoye == 0) {
        QCOMPARE(texte(&d, QStringLiteral("erreurDialogue")),
                 QStringLiteral("Le montant dépasse votre solde disponible."));
        // A QDialog starts with the result Rejected, so this shows that the refused click never
        // accepted the dialog.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        return;
    }
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // QCOMPARE on doubles allows only a tiny relative difference, so a debit rounded to 10309
    // would fail the 3 % row.
    QCOMPARE(d.montant().versReel(), envoye);
}

// Wallet credit to a child at 2 % booked on both sides; a refused credit transfer writes its error, which
// the next operation clears; conversion and withdrawals end with the answers' texts.
void TestReseauHomeScreen::operationsDuPortefeuille()
{
    SessionBackend& s = m_env->session();
    // The withdrawal fee is zero so that the final balance is a plain sum, and the threshold of
    // 1000 seeded next separates the two withdrawals made at the end.
    s.semer(QStringLiteral("config/reseau"),
            Carte{{"frais_transfert_wallet", regle("pourcentage", 2)},
                  {"frais_retrait_wallet", regle("montant_fixe", 0)},
                  {"bonus_conversion_wallet_credit", regle("pourcentage", 10)}});
    s.semer(QStringLiteral("config/reseau_prive"), Carte{{"seuil_validation_automatique_enc", 1000}});
    const QString uid = m_env->session().connecterNouveauCompte();
    s.semer(
        QStringLiteral("reseau/enfant"),
        Carte{
            {"nom", "Awa"}, {"type", "dealer"}, {"parent_id", uid}, {"statut", "actif"}, {"wallet_enc", 0}});
    s.semer(QStringLiteral("reseau/") + uid, Carte{{"uid", uid},
                                                   {"nom", "Super Un"},
                                                   {"type", "superdealer"},
                                                   {"statut", "actif"},
                                                   {"wallet_enc", 20000},
                                                   {"solde_credits_talvo_enc", 500}});
    ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("enfant_enfant")), 15000);
    const QString parent = QStringLiteral("reseau/") + uid;

    // The row and its button are polled together, since the page may be rebuilt as the streams
    // deliver.
    QTRY_VERIFY(visible(m_ecran, QStringLiteral("enfant_enfant")) &&
                bouton(visible(m_ecran, QStringLiteral("enfant_enfant")), QStringLiteral("crediterEnfant")));
    bouton(visible(m_ecran, QStringLiteral("enfant_enfant")), QStringLiteral("crediterEnfant"))->click();
    auto* credit = dialogue<DialogueVentilationFrais>();
    QVERIFY(credit);
    QCOMPARE(credit->windowTitle(), QStringLiteral("Créditer Awa"));
    saisir(credit, QStringLiteral("champMontant"), QStringLiteral("10000"));
    confirmer(credit);
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Awa crédité avec succès."), 15000);
    // The parent pays the whole 10000 out of 20000, and the fee of 200 is taken from what the
    // child receives, which is why the child holds 9800 below.
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("soldeOvami")), QStringLiteral("10000"));
    QCOMPARE(s.lireStocke(QStringLiteral("reseau/enfant"))->valeur(QStringLiteral("wallet_enc")).versReel(),
             9800.0);

    // 400 fits the balance the dialog was opened with; the backend refuses it once the balance dropped.
    QTRY_VERIFY(
        visible(m_ecran, QStringLiteral("enfant_enfant")) &&
        bouton(visible(m_ecran, QStringLiteral("enfant_enfant")), QStringLiteral("transfererCredit")));
    bouton(visible(m_ecran, QStringLiteral("enfant_enfant")), QStringLiteral("transfererCredit"))->click();
    auto* transfert = dialogue<DialogueTransfertCreditTalvo>();
    QVERIFY(transfert);
    saisir(transfert, QStringLiteral("champMontant"), QStringLiteral("600"));
    confirmer(transfert);
    QCOMPARE(texte(transfert, QStringLiteral("erreurDialogue")),
             QStringLiteral("Le montant dépasse votre crédit Talvo disponible."));
    saisir(transfert, QStringLiteral("champMontant"), QStringLiteral("400"));
    // Reads the stored card back and changes one field, so that the rest, including the wallet of
    // 10000 that the following steps use, is written unchanged.
    s.semer(parent, [&] {
        Carte c = *s.lireStocke(parent);
        c.inserer(QStringLiteral("solde_credits_talvo_enc"), Valeur(100));
        return c;
    }());
    confirmer(transfert);
    QTRY_VERIFY_WITH_TIMEOUT(!texte(m_ecran, QStringLiteral("erreurReseau")).isEmpty(), 15000);
    QVERIFY(!texte(m_ecran, QStringLiteral("erreurReseau")).startsWith(QStringLiteral("Erreur : ")));

    QTRY_VERIFY(estActif(bouton(m_ecran, QStringLiteral("convertirCredit"))));
    bouton(m_ecran, QStringLiteral("convertirCredit"))->click();
    QWidget* conversion = nullptr;
    // The assignment sits inside the polled condition so that the lookup is repeated on every try.
    // The dialog has no class of its own here and is found by its object name.
    QTRY_VERIFY((conversion = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConversionWallet"))) &&
                conversion->isVisible());
    saisir(conversion, QStringLiteral("champMontant"), QStringLiteral("1000"));
    confirmer(conversion);
    QTRY_VERIFY(!visible(m_ecran, QStringLiteral("erreurReseau")));
    // 1000 converted with a bonus of 10 % gives 1000 + 100 = 1100 credits and leaves 9000 in the
    // wallet.
    QTRY_COMPARE_WITH_TIMEOUT(
        message(), QStringLiteral("Conversion réussie : 1100 Talvo crédités (dont 100 de bonus)."), 15000);

    // 500 is under the threshold of 1000 and is validated at once; 2000 is above it and has to
    // wait.
    for (const auto& [montant, attendu] :
         {std::pair{"500", "Retrait validé immédiatement."},
          std::pair{"2000", "Retrait enregistré, en attente de validation."}}) {
        QTRY_VERIFY_WITH_TIMEOUT(estActif(bouton(m_ecran, QStringLiteral("demanderRetrait"))), 10000);
        bouton(m_ecran, QStringLiteral("demanderRetrait"))->click();
        DialogueVentilationFrais* retrait = nullptr;
        // The title is part of the condition because the credit to a child used the same dialog
        // class, so the type alone does not identify the withdrawal.
        QTRY_VERIFY((retrait = m_ecran->findChild<DialogueVentilationFrais*>()) && retrait->isVisible() &&
                    retrait->windowTitle() == u"Demander un retrait");
        saisir(retrait, QStringLiteral("champMontant"), QString::fromLatin1(montant));
        confirmer(retrait);
        QTRY_COMPARE_WITH_TIMEOUT(message(), QString::fromUtf8(attendu), 15000);
    }
    // 20000 - 10000 - 1000 - 500 - 2000 = 6500: the waiting withdrawal is already taken from the
    // balance.
    QCOMPARE(s.lireStocke(parent)->valeur(QStringLiteral("wallet_enc")).versReel(), 6500.0);
}

// The code is drawn once by the backend and shown; copy and share put the code and the share text on
// the clipboard. Signing out leads to /login.
void TestReseauHomeScreen::codeDeParrainage()
{
    const QString uid =
        ouvrirActeur(Carte{{"nom", "Dealer Un"}, {"type", "dealer"}, {"statut", "actif"}, {"wallet_enc", 0}});
    QTRY_VERIFY_WITH_TIMEOUT(bouton(m_ecran, QStringLiteral("genererCode")), 15000);
    bouton(m_ecran, QStringLiteral("genererCode"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!texte(m_ecran, QStringLiteral("codeParrain")).isEmpty(), 15000);
    const QString code = texte(m_ecran, QStringLiteral("codeParrain"));
    // The text shown must be the code the server stored, not one made by the screen alone.
    QCOMPARE(
        m_env->session().lireStocke(QStringLiteral("reseau/") + uid)->valeur(QStringLiteral("code_parrain")),
        Valeur(code));
    QVERIFY(!visible(m_ecran, QStringLiteral("genererCode")));
    // An active dealer without life cycle has its collaborators, once their screens are routed.
    QCOMPARE(visible(m_ecran, QStringLiteral("mesCollaborateurs")) != nullptr,
             routeEnregistree(QStringLiteral("/reseau/collaborateurs")));
    bouton(m_ecran, QStringLiteral("copierCode"))->click();
    // The clipboard and the message are read without waiting, because copying is done within the
    // click.
    QCOMPARE(QGuiApplication::clipboard()->text(), code);
    QCOMPARE(message(), QStringLiteral("Code copié."));
    bouton(m_ecran, QStringLiteral("partagerCode"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Utilisez mon code de parrainage Talvo : ") + code);
    bouton(m_ecran, QStringLiteral("copierIdentifiant"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), uid);
    QCOMPARE(message(), QStringLiteral("Identifiant copié."));
    capturerEcran(m_fenetre.get(), QStringLiteral("reseau_home_code"));

    // Signing out ends after the click has returned, so the change of location is polled.
    bouton(m_ecran, QStringLiteral("seDeconnecter"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(), QStringLiteral("/login"), 15000);
}

// QTEST_MAIN creates the application object that widgets need. The moc file is included below it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestReseauHomeScreen)
#include "test_reseau_home_screen.moc"
