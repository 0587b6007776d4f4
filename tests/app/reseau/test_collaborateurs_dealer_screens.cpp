/*
 * Drives the collaborator list, creation form and detail screens through a router and a container,
 * then checks what their widgets show. A test that opens a screen first signs a dealer in with
 * dealer(), seeds any records it needs, and then calls ouvrir(), which wires router, container and
 * window together. From there it clicks, types and polls, because answers from the backend arrive
 * through the event loop. The environment, router, container and window are members shared by the
 * helpers, and cleanup() releases them after each test.
 */
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include "app/core/utils/texte/date_courte_collaborateur.h"
#include "app/data/models/reseau/app_collaborateur_dealer.h"
#include "app/presentation/providers/reseau/collaborateurs_dealer_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/reseau/collaborateur_dealer_creer_screen.h"
#include "app/presentation/screens/reseau/collaborateur_dealer_detail_screen.h"
#include "app/presentation/screens/reseau/collaborateurs_dealer_liste_screen.h"
#include "app/presentation/screens/reseau/dialogue_montant.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/reseau/pastille_statut_collaborateur.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Looks the widget up once among the visible ones and clicks its centre, so a caller must already
// have waited for it to appear and be enabled. A failed check leaves this helper but not the
// calling test, which goes on to its next line.
void cliquerWidget(QWidget* racine, const QString& nom)
{
    QWidget* w = visible(racine, nom);
    QVERIFY2(w, qPrintable(nom));
    QVERIFY2(w->isEnabled(), qPrintable(nom));
    QTest::mouseClick(w, Qt::LeftButton);
}

// Replaces the whole content in one step instead of sending keys. QLineEdit then emits textChanged
// but not textEdited, so whatever the form recomputes here has to follow from textChanged.
void saisir(QWidget* racine, const QString& champ, const QString& valeur)
{
    auto* c = racine->findChild<AppTextField*>(champ);
    QVERIFY2(c, qPrintable(champ));
    c->saisie()->setText(valeur);
}

// Gives times on one fixed day, 2 March 2026 local time, so that two records differ by their hour
// alone: heure(10) is newer than heure(9), yet both read 02/03/2026 once formatted.
Valeur heure(int h)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 2), QTime(h, 0)));
}

} // namespace

// The dealer's collaborator views through their routes on the real backend: who sees the list, the
// totals and cards, the creation form's rules, the detail's operations and the list read again only
// after a change.
class TestCollaborateursDealerScreens final : public QObject
{
    Q_OBJECT

private slots:
    // The theme is applied once for the whole class, before any test builds a widget.
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    // QtTest pairs this slot with acces() by name and runs acces() once per row, with init() and
    // cleanup() around each run, so every row gets a new environment.
    void acces_data();
    void acces();
    void listeEtTotaux();
    void formulaireValide_data();
    void formulaireValide();
    void creationPuisRetour();
    void operationsDuDetail();
    void detailSansCollaborateur();
    void pastilleEtDateCourte();

private:
    // A dealer signed in, its reseau document with that life cycle (none: absent); its uid.
    QString dealer(const char* cycle = nullptr);
    void semerCollaborateur(const QString& id, const QString& dealerId, const Carte& champs);
    void ouvrir(const QString& emplacement = QStringLiteral("/reseau/collaborateurs"));
    // The answer changes with each push and pop. A test that must come back to a screen keeps its
    // pointer in a local variable before navigating away.
    QWidget* ecran() const { return m_routeur->ecranCourant(); }

    // The container is made by this environment and the screens hold a reference to the container,
    // hence the release order in cleanup(), where the environment goes last.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
};

void TestCollaborateursDealerScreens::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    // Prepared confirmation answers are kept outside this fixture. Dropping them here stops an
    // answer left over from one test from being used by the next.
    oublierReponsesPrevues();
}

void TestCollaborateursDealerScreens::cleanup()
{
    // Detached tasks are given up to 10 seconds to finish while the container and the environment
    // still exist, because one still running could otherwise reach an object already destroyed.
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    // The window owns the router's host widget and, through it, the screens shown there. It goes
    // before the container that those screens refer to.
    m_fenetre.reset();
    m_routeur.reset();
    m_conteneur.reset();
    m_env.reset();
}

// Signing in comes first because the new uid names the reseau document. With a null cycle the
// field is left out altogether, which is not the same stored document as one holding an empty
// string.
QString TestCollaborateursDealerScreens::dealer(const char* cycle)
{
    SessionBackend& s = m_env->session();
    const QString uid = s.connecterNouveauCompte();
    Carte acteur{
        {"type", "dealer"}, {"statut", "actif"}, {"nom", "Dealer Un"}, {"solde_credits_talvo_enc", 50000}};
    acteur.inserer(QStringLiteral("uid"), Valeur(uid));
    if (cycle)
        acteur.inserer(QStringLiteral("statut_cycle_vie"), Valeur(QString::fromLatin1(cycle)));
    s.semer(QStringLiteral("reseau/") + uid, acteur);
    return uid;
}

void TestCollaborateursDealerScreens::semerCollaborateur(const QString& id,
                                                         const QString& dealerId,
                                                         const Carte& champs)
{
    Carte c{{"dealer_id", dealerId}, {"email", id + QStringLiteral("@exemple.com")}};
    for (const auto& [cle, v] : champs)
        c.inserer(cle, v);
    m_env->session().semer(QStringLiteral("collaborateurs_dealer/") + id, c);
}

void TestCollaborateursDealerScreens::ouvrir(const QString& emplacement)
{
    // The routes need the container and the container needs the router, so neither can be complete
    // first. The route builders share this holder, empty for now; it is filled once the container
    // exists, and they dereference it when a screen is built.
    auto conteneur = std::make_shared<Conteneur*>(nullptr);
    m_routeur = std::make_shared<Routeur>(
        std::vector<Route>{
            {QStringLiteral("/reseau/collaborateurs"),
             [conteneur](const EtatNavigation&) { return new CollaborateursDealerListeScreen(**conteneur); }},
            {QStringLiteral("/reseau/collaborateurs/nouveau"),
             [conteneur](const EtatNavigation&) { return new CollaborateurDealerCreerScreen(**conteneur); }},
            {QStringLiteral("/reseau/collaborateurs/:collaborateurId"),
             [conteneur](const EtatNavigation& e) {
                 // The record travels as the navigation's extra and is not looked up from the id
                 // in the path. A push of the bare path therefore builds the detail with nullopt,
                 // the case detailSansCollaborateur() relies on.
                 const auto* c = e.extraDe<AppCollaborateurDealer>();
                 return new CollaborateurDealerDetailScreen(**conteneur,
                                                            c ? std::optional(*c) : std::nullopt);
             }}},
        emplacement);
    // Overriding the provider gives the screens the very router this test inspects, so a
    // navigation started by a button shows in emplacement(). The holder must be filled right after
    // this and before demarrer(), since building a screen dereferences it.
    m_conteneur = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    *conteneur = m_conteneur.get();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // No layout manages the host, so it takes the window's 1366 x 768 by hand. It is parented
    // before show() because a child added to a window already shown would stay hidden until shown
    // itself.
    m_routeur->hote()->setParent(m_fenetre.get());
    m_routeur->hote()->resize(m_fenetre->size());
    m_routeur->demarrer();
    m_fenetre->show();
}

void TestCollaborateursDealerScreens::acces_data()
{
    // An empty cycle stands for a document without the field, which must be let in just like
    // "dealer". The two earlier stages of the life cycle are the refused cases.
    QTest::addColumn<QString>("cycle");
    QTest::addColumn<bool>("autorise");
    QTest::newRow("dealer") << QStringLiteral("dealer") << true;
    QTest::newRow("sans cycle") << QString() << true;
    QTest::newRow("candidat") << QStringLiteral("candidat") << false;
    QTest::newRow("présélectionné") << QStringLiteral("preselectionne") << false;
}

void TestCollaborateursDealerScreens::acces()
{
    QFETCH(QString, cycle);
    QFETCH(bool, autorise);
    const QByteArray c = cycle.toUtf8();
    // The empty cycle is turned into a null pointer here. Passing constData() of an empty array
    // would hand over a valid pointer to "", and dealer() would then write the field with an empty
    // value.
    dealer(cycle.isEmpty() ? nullptr : c.constData());
    ouvrir();
    if (autorise) {
        // The same label carries the empty-list text and the refusal, so waiting for its exact
        // wording tells the two outcomes apart and also lets the access check and the reading
        // finish. The total can then be compared without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(texte(ecran(), QStringLiteral("etatCollaborateurs")),
                                  QStringLiteral("Vous n'avez pas encore de collaborateur."), 15000);
        QCOMPARE(texte(ecran(), QStringLiteral("totalCollaborateurs")), QStringLiteral("0"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(texte(ecran(), QStringLiteral("etatCollaborateurs")),
                                  QStringLiteral("— Accès restreint —"), 15000);
        QVERIFY(!visible(ecran(), QStringLiteral("nouveauCollaborateur")));
    }
}

// The dealer's own collaborators only, newest first and undated last, with their totals.
void TestCollaborateursDealerScreens::listeEtTotaux()
{
    const QString uid = dealer("dealer");
    // The three records cover different gaps: this one has no last distribution, c10 has no
    // status, and cx has no date and no amounts. Together they exercise the defaults as well as
    // the totals.
    semerCollaborateur(QStringLiteral("c9"), uid,
                       Carte{{"nom", "Neuf heures"},
                             {"statut", "actif"},
                             {"date_creation", heure(9)},
                             {"total_distribue_enc", 1000},
                             {"nb_operations", 2},
                             {"enveloppe_restante_enc", 2500}});
    semerCollaborateur(QStringLiteral("c10"), uid,
                       Carte{{"nom", "Dix heures"},
                             {"date_creation", heure(10)},
                             {"total_distribue_enc", 500.4},
                             {"nb_operations", 1},
                             {"derniere_distribution", heure(10)}});
    semerCollaborateur(QStringLiteral("cx"), uid, Carte{{"nom", "Sans date"}, {"statut", "actif"}});
    // This record belongs to another dealer. If it leaked into the list, the total would read 4
    // instead of 3.
    semerCollaborateur(QStringLiteral("autre"), QStringLiteral("un-autre-dealer"),
                       Carte{{"nom", "Ailleurs"}});
    ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran(), QStringLiteral("totalCollaborateurs")), QStringLiteral("3"),
                              15000);
    // The distributed total is 1000 + 500.4 = 1500.4, shown without decimals as 1 500. The
    // operations are 2 + 1 = 3, and cx, which has neither field, adds nothing to either sum.
    QCOMPARE(texte(ecran(), QStringLiteral("totalDistribue")), QStringLiteral("1 500"));
    QCOMPARE(texte(ecran(), QStringLiteral("totalOperations")), QStringLiteral("3"));
    QStringList ordre;
    // The cards are waited for separately from the totals. Each carries its record's id as
    // accessible name, and findChildren() returns them in the order of the widget tree, so ordre
    // reflects that order and not measured positions.
    QTRY_COMPARE(ecran()->findChildren<QWidget*>(QStringLiteral("carteCollaborateur")).size(), 3);
    for (QWidget* carte : ecran()->findChildren<QWidget*>(QStringLiteral("carteCollaborateur")))
        ordre.append(carte->accessibleName());
    QCOMPARE(ordre, (QStringList{QStringLiteral("c10"), QStringLiteral("c9"), QStringLiteral("cx")}));
    // The first card is c10, whose document has no status field: a missing status reads as
    // inactive, not active.
    QWidget* premiere = ecran()->findChildren<QWidget*>(QStringLiteral("carteCollaborateur")).front();
    QCOMPARE(premiere->findChild<QLabel*>(QStringLiteral("pastilleStatut"))->text(),
             QStringLiteral("Inactif"));
    QCOMPARE(premiere->findChild<QLabel*>(QStringLiteral("derniereDistribution"))->text(),
             QStringLiteral("Dernière distribution : 02/03/2026"));
    // The second card is c9, which has 2500 left in its envelope and no last distribution, hence
    // the word used in place of a date.
    QWidget* seconde = ecran()->findChildren<QWidget*>(QStringLiteral("carteCollaborateur")).at(1);
    QCOMPARE(seconde->findChild<QLabel*>(QStringLiteral("enveloppe"))->text(),
             QStringLiteral("Enveloppe restante : 2 500"));
    QCOMPARE(seconde->findChild<QLabel*>(QStringLiteral("derniereDistribution"))->text(),
             QStringLiteral("Dernière distribution : Aucune"));
    capturerEcran(m_fenetre.get(), QStringLiteral("collaborateurs_dealer_liste"));
}

// Each row after "complet" changes one input of that valid set, so a failing row points at a
// single rule. The accepted and refused neighbours fix the limits: a name of 100 passes and 101
// fails.
void TestCollaborateursDealerScreens::formulaireValide_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QString>("enveloppe");
    QTest::addColumn<bool>("rgpd");
    QTest::addColumn<bool>("valide");
    const QString nom = QStringLiteral("Awa");
    const QString email = QStringLiteral("awa@exemple.com");
    const QString mdp = QStringLiteral("secret");
    const QString env = QStringLiteral("1000");
    QTest::newRow("complet") << nom << email << mdp << env << true << true;
    QTest::newRow("nom de 100") << QString(100, QLatin1Char('a')) << email << mdp << env << true << true;
    QTest::newRow("nom de 101") << QString(101, QLatin1Char('a')) << email << mdp << env << true << false;
    QTest::newRow("nom d'espaces") << QStringLiteral("   ") << email << mdp << env << true << false;
    // 243 letters plus the 12 characters of "@exemple.com" make 255, which is one of the refused
    // lengths.
    QTest::newRow("e-mail de 255") << nom << QString(243, QLatin1Char('a')) + QStringLiteral("@exemple.com")
                                   << mdp << env << true << false;
    QTest::newRow("e-mail entouré d'espaces")
        << nom << QStringLiteral("  awa@exemple.com ") << mdp << env << true << true;
    QTest::newRow("deux @") << nom << QStringLiteral("a@b@exemple.com") << mdp << env << true << false;
    QTest::newRow("rien avant @") << nom << QStringLiteral("@exemple.com") << mdp << env << true << false;
    QTest::newRow("espace dedans") << nom << QStringLiteral("a wa@exemple.com") << mdp << env << true
                                   << false;
    QTest::newRow("point en tête du domaine")
        << nom << QStringLiteral("awa@.com") << mdp << env << true << false;
    QTest::newRow("point final") << nom << QStringLiteral("awa@exemple.") << mdp << env << true << false;
    QTest::newRow("sans point") << nom << QStringLiteral("awa@exemple") << mdp << env << true << false;
    // Five characters are refused while the six of "secret" pass in the other rows, which places
    // the lower limit at six.
    QTest::newRow("mot de passe de 5") << nom << email << QStringLiteral("12345") << env << true << false;
    QTest::newRow("mot de passe de 129")
        << nom << email << QString(129, QLatin1Char('x')) << env << true << false;
    // Six spaces are accepted as a password although a name made of spaces is refused: the
    // password is taken as typed, without trimming.
    QTest::newRow("six espaces") << nom << email << QStringLiteral("      ") << env << true << true;
    QTest::newRow("enveloppe vide") << nom << email << mdp << QString() << true << false;
    // Zero is a legitimate envelope, distinct from an empty field, which is refused in the row
    // above.
    QTest::newRow("enveloppe zéro") << nom << email << mdp << QStringLiteral("0") << true << true;
    QTest::newRow("case non cochée") << nom << email << mdp << env << false << false;
}

void TestCollaborateursDealerScreens::formulaireValide()
{
    QFETCH(QString, nom);
    QFETCH(QString, email);
    QFETCH(QString, motDePasse);
    QFETCH(QString, enveloppe);
    QFETCH(bool, rgpd);
    QFETCH(bool, valide);
    // The rule is a static function, called here with plain values, so no window, router or
    // signed-in dealer is needed.
    QCOMPARE(CollaborateurDealerCreerScreen::_formulaireValide(nom, email, motDePasse, enveloppe, rgpd),
             valide);
}

// Going back from the form without creating reads nothing again; a creation closes the form and the
// list shows the new collaborator; an e-mail already taken keeps the form with the server's message.
void TestCollaborateursDealerScreens::creationPuisRetour()
{
    dealer("dealer");
    ouvrir();
    // Being enabled is part of the wait because cliquerWidget() checks it a single time and would
    // fail on a button still disabled during loading.
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran(), QStringLiteral("nouveauCollaborateur")) &&
                                 visible(ecran(), QStringLiteral("nouveauCollaborateur"))->isEnabled(),
                             15000);
    // The list stays alive under the form, and this pointer lets the test look at it after ecran()
    // has moved on to another screen.
    QWidget* liste = ecran();
    cliquerWidget(liste, QStringLiteral("nouveauCollaborateur"));
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/reseau/collaborateurs/nouveau"));
    m_routeur->pop();
    QTRY_VERIFY(visible(liste, QStringLiteral("nouveauCollaborateur")));
    // The loading indicator is looked for on the same list as soon as its button is back; seeing
    // it would mean that a plain return had started a new reading.
    QVERIFY(!visible(liste, QStringLiteral("chargementCollaborateurs")));

    cliquerWidget(liste, QStringLiteral("nouveauCollaborateur"));
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/reseau/collaborateurs/nouveau"));
    QWidget* form = ecran();
    // The spaces around the name are deliberate: the card must later read "Awa Kamga" without
    // them.
    saisir(form, QStringLiteral("champNom"), QStringLiteral(" Awa Kamga "));
    saisir(form, QStringLiteral("champEmail"), QStringLiteral("awa@exemple.com"));
    saisir(form, QStringLiteral("champMotDePasse"), QStringLiteral("secret9"));
    saisir(form, QStringLiteral("champEnveloppe"), QStringLiteral("3000"));
    // The four text fields are valid at this point, so the unticked consent box is the one thing
    // keeping the button disabled. This ties the button to the rule tested in formulaireValide().
    QVERIFY(!visible(form, QStringLiteral("creerCollaborateur"))->isEnabled());
    form->findChild<QCheckBox*>(QStringLiteral("caseRgpd"))->setChecked(true);
    capturerEcran(m_fenetre.get(), QStringLiteral("collaborateur_dealer_creer"));
    cliquerWidget(form, QStringLiteral("creerCollaborateur"));
    // The location shows that the form has closed, and the total going from 0 to 1 shows that the
    // list was read again. They are separate waits because the reading ends after the navigation.
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(), QStringLiteral("/reseau/collaborateurs"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(texte(liste, QStringLiteral("totalCollaborateurs")), QStringLiteral("1"),
                              15000);
    QCOMPARE(texte(liste, QStringLiteral("nomCollaborateur")), QStringLiteral("Awa Kamga"));
    // The request for a refresh must be down again once the list has been reloaded; left up, it
    // would make a later return without any change count as one needing a new reading.
    QVERIFY(!m_conteneur->lire(collaborateursDealerAActualiserProvider));

    cliquerWidget(liste, QStringLiteral("nouveauCollaborateur"));
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/reseau/collaborateurs/nouveau"));
    // The route builds a new form on each visit, so the pointer has to be taken again; the former
    // one belonged to the screen that closed after the creation.
    form = ecran();
    saisir(form, QStringLiteral("champNom"), QStringLiteral("Deux"));
    // The address is that of the collaborator just created, while the name and the envelope
    // differ, so the clash comes from the e-mail.
    saisir(form, QStringLiteral("champEmail"), QStringLiteral("awa@exemple.com"));
    saisir(form, QStringLiteral("champMotDePasse"), QStringLiteral("secret9"));
    saisir(form, QStringLiteral("champEnveloppe"), QStringLiteral("10"));
    form->findChild<QCheckBox*>(QStringLiteral("caseRgpd"))->setChecked(true);
    cliquerWidget(form, QStringLiteral("creerCollaborateur"));
    // The message comes from the server, so the test asks for some text without fixing its
    // wording. The location, the enabled button and the kept password then show that the user can
    // correct the address and submit again.
    QTRY_VERIFY_WITH_TIMEOUT(!texte(form, QStringLiteral("erreurCreation")).isEmpty(), 15000);
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/reseau/collaborateurs/nouveau"));
    QVERIFY(visible(form, QStringLiteral("creerCollaborateur"))->isEnabled());
    QCOMPARE(form->findChild<AppTextField*>(QStringLiteral("champMotDePasse"))->texte(),
             QStringLiteral("secret9"));
}

// Each operation shows its answer on the record it was opened with; going back reloads the list.
void TestCollaborateursDealerScreens::operationsDuDetail()
{
    const QString uid = dealer("dealer");
    semerCollaborateur(QStringLiteral("c1"), uid,
                       Carte{{"nom", "Awa"},
                             {"statut", "actif"},
                             {"enveloppe_restante_enc", 1000},
                             {"date_creation", heure(9)}});
    // The seeded history line matches the envelope of 1000 above. It is dated 2 March 2026 at 9:00
    // and serves as the oldest entry when the history is read further down.
    m_env->session().semer(
        QStringLiteral("collaborateurs_dealer/c1/historique_enveloppe/h1"),
        Carte{{"dealer_id", uid}, {"type", "creation"}, {"nouvelle_valeur_enc", 1000}, {"date", heure(9)}});
    ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(ecran()->findChildren<QWidget*>(QStringLiteral("carteCollaborateur")).size(), 1,
                              15000);
    QWidget* liste = ecran();
    QTRY_VERIFY(visible(liste, QStringLiteral("carteCollaborateur")));
    QTest::mouseClick(visible(liste, QStringLiteral("carteCollaborateur")), Qt::LeftButton, {},
                      QPoint(20, 20));
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/reseau/collaborateurs/c1"));
    QWidget* detail = ecran();
    // The record reached the detail through the navigation's extra. It has no telephone field,
    // which is shown as a dash and not as an empty label.
    QTRY_COMPARE(texte(detail, QStringLiteral("enveloppe")), QStringLiteral("1 000"));
    QCOMPARE(texte(detail, QStringLiteral("telephone")), QStringLiteral("—"));

    cliquerWidget(detail, QStringLiteral("ajouterEnveloppe"));
    DialogueMontant* d = nullptr;
    // The dialog opens through the event loop, so d is assigned inside the polled condition.
    // Visibility is tested as well because a dialog already closed can still be a child of the
    // screen.
    QTRY_VERIFY((d = detail->findChild<DialogueMontant*>()) && d->isVisible());
    QTest::keyClicks(d->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(),
                     QStringLiteral("500"));
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
    // The amount typed is added to what remains: 1000 + 500 = 1500. Once the message has appeared,
    // the envelope label is compared without waiting, so both must change together.
    QTRY_COMPARE_WITH_TIMEOUT(texte(detail, QStringLiteral("messageInfo")),
                              QStringLiteral("Enveloppe restante : 1 500."), 15000);
    QCOMPARE(texte(detail, QStringLiteral("enveloppe")), QStringLiteral("1 500"));

    // The answer has to be prepared before the click, so that it is already there when the screen
    // asks for confirmation. The addition above needed none. Here the amount replaces the
    // envelope, and 0 is accepted.
    prevoirReponseConfirmation(true);
    cliquerWidget(detail, QStringLiteral("fixerEnveloppe"));
    QTRY_VERIFY((d = detail->findChild<DialogueMontant*>()) && d->isVisible());
    QTest::keyClicks(d->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(),
                     QStringLiteral("0"));
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(texte(detail, QStringLiteral("messageInfo")),
                              QStringLiteral("Enveloppe restante : 0."), 15000);

    prevoirReponseConfirmation(true);
    cliquerWidget(detail, QStringLiteral("changerStatut"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(detail, QStringLiteral("messageInfo")),
                              QStringLiteral("Collaborateur désactivé."), 15000);
    // The pill and the button must follow the new status together: once inactive, the same button
    // offers the reverse operation.
    QCOMPARE(texte(detail, QStringLiteral("pastilleStatut")), QStringLiteral("Inactif"));
    QCOMPARE(qobject_cast<BoutonApp*>(visible(detail, QStringLiteral("changerStatut")))->text(),
             QStringLiteral("Réactiver"));

    // With a refusal prepared, the same button must change nothing, so the pill still reads
    // inactive instead of returning to active.
    prevoirReponseConfirmation(false);
    cliquerWidget(detail, QStringLiteral("changerStatut"));
    QCOMPARE(texte(detail, QStringLiteral("pastilleStatut")), QStringLiteral("Inactif"));

    cliquerWidget(detail, QStringLiteral("voirHistorique"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(detail, QStringLiteral("titreHistorique")),
                              QStringLiteral("Historique de l'enveloppe (20 dernières lignes)"), 15000);
    QStringList types;
    // findChildren() also returns hidden labels, so visibility is checked before counting. Three
    // lines are expected: the seeded creation, the addition and the reset to 0. The change of
    // status adds none to this history.
    for (QLabel* l : detail->findChildren<QLabel*>(QStringLiteral("typeHistorique")))
        if (l->isVisible())
            types.append(l->text());
    QCOMPARE(types.size(), 3);
    // The addition and the reset are looked for in either order; the position is fixed for the
    // creation alone, which comes last as the oldest.
    QVERIFY(types.contains(QStringLiteral("Remise à valeur")) && types.contains(QStringLiteral("Ajout")));
    QCOMPARE(types.back(), QStringLiteral("Création"));
    capturerEcran(m_fenetre.get(), QStringLiteral("collaborateur_dealer_detail"));

    m_routeur->pop();
    // The expression is evaluated again at each poll, and the list may have no card while it
    // reloads. value(0) then gives null and the comparison sees an empty string, whereas front()
    // on an empty list would be undefined. The card was active before, so reading inactive proves
    // a new reading.
    QTRY_COMPARE_WITH_TIMEOUT(liste->findChildren<QWidget*>(QStringLiteral("carteCollaborateur")).value(0)
                                  ? liste->findChildren<QWidget*>(QStringLiteral("carteCollaborateur"))
                                        .front()
                                        ->findChild<QLabel*>(QStringLiteral("pastilleStatut"))
                                        ->text()
                                  : QString(),
                              QStringLiteral("Inactif"), 15000);
}

void TestCollaborateursDealerScreens::detailSansCollaborateur()
{
    dealer("dealer");
    ouvrir(QStringLiteral("/reseau/collaborateurs"));
    // The path is pushed without an extra and c1 is not seeded either, so the detail has no record
    // to show and must offer a way back.
    m_routeur->push(QStringLiteral("/reseau/collaborateurs/c1"));
    QTRY_COMPARE(texte(ecran(), QStringLiteral("collaborateurAbsent")),
                 QStringLiteral("Ce collaborateur n'est plus affiché. Revenez à la liste."));
    cliquerWidget(ecran(), QStringLiteral("retourListe"));
    // The detail gives way to the list; what stood below it stays.
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/reseau/collaborateurs"));
    // The two entries are the list opened at the start and the one that took the detail's place. A
    // plain pop would have left a depth of 1.
    QCOMPARE(m_routeur->profondeur(), 2);
}

void TestCollaborateursDealerScreens::pastilleEtDateCourte()
{
    QCOMPARE(PastilleStatutCollaborateur(true).text(), QStringLiteral("Actif"));
    QCOMPARE(PastilleStatutCollaborateur(false).text(), QStringLiteral("Inactif"));
    QCOMPARE(formaterDateCourteCollaborateur(std::nullopt), QStringLiteral("Aucune"));
    // Day and month are padded to two digits with the day first. At 23:30, a conversion that moved
    // the time forward by an hour would show the 6th instead of the 5th.
    QCOMPARE(formaterDateCourteCollaborateur(QDateTime(QDate(2026, 1, 5), QTime(23, 30))),
             QStringLiteral("05/01/2026"));
}

// The macro supplies main() with a QApplication, which widgets require. The class with Q_OBJECT is
// declared in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestCollaborateursDealerScreens)
#include "test_collaborateurs_dealer_screens.moc"
