/*
 * Drives the catalogue request detail screen and its processing panel through real widgets,
 * checking what is shown and, where an action writes, what the session backend stores. A test
 * seeds documents under the current boutique, opens the screen in a new container and window,
 * clicks by object name and polls for the outcome. The container and window are members that the
 * next opening replaces, so a screen or dialog pointer is good only until then. Confirmation
 * answers are queued before the click that asks for them. A document seeded while a screen is open
 * plays the part of a change made elsewhere.
 */
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/clients/create_client_screen.h"
#include "app/presentation/screens/demandes/demande_catalogue_detail_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/connectivite.h"
#include "platform/system/liens.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// etatBouton of each of the three actions.
QString etatBoutons(QWidget* racine)
{
    // The order is accept, refuse, convert, so "off on on" means that accepting is closed while
    // refusing and converting are open. A button that is not shown reads "absent", which the tests
    // keep apart from "off".
    QStringList etats;
    for (const char* nom : {"accepterDemande", "refuserDemande", "convertirDemande"})
        etats << etatBouton(racine, QString::fromLatin1(nom));
    return etats.join(QLatin1Char(' '));
}

QString message(QWidget* racine)
{
    return texte(racine, QStringLiteral("messageDemande"));
}

// Both the data table and the test body use this text: one row expects it as its notice, and the
// body checks on every row that it shows only when the permission is missing.
const QString messagePermission =
    QStringLiteral("Vous n'avez pas la permission de traiter les demandes du catalogue public.");

} // namespace

// The catalogue request detail over the real backend.
class TestDemandeCatalogueDetailScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and around each data row too, so
    // every row of boutonsSelonEtat gets its own backend and boutique.
    void init();
    void cleanup();

    // Qt Test pairs this slot with boutonsSelonEtat by its _data suffix; renaming one without the
    // other would leave the test without its rows.
    void boutonsSelonEtat_data();
    void boutonsSelonEtat();
    void accepterRefuserEtNote();
    void contactEtIntrouvable();
    void panneauMarquerTraitee();
    void panneauSectionClient();
    void panneauRechercheEtLiaison();
    void panneauCreationFiche();
    void panneauRefusServeur();

private:
    void semer(const QString& id, Carte champs);
    Carte stocke(const QString& id);
    DemandeCatalogueDetailScreen* ouvrir(const QString& id, std::vector<Surcharge> surcharges = {});
    QDialog* ouvrirPanneau(const QString& id, std::vector<Surcharge> surcharges = {});

    // Members are destroyed in reverse order, so declaring the environment first and the window
    // last gives the same teardown order as cleanup: window, container, environment.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_fenetre;
    QString m_boutique;
};

void TestDemandeCatalogueDetailScreen::init()
{
    AppTheme::appliquer();
    // A test that stops at a failed check can leave queued answers behind; dropping them here
    // keeps them from answering a question in the next test.
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
}

void TestDemandeCatalogueDetailScreen::cleanup()
{
    // The opener set by contactEtIntrouvable captures that function's locals by reference, and
    // they no longer exist once it has returned, so it must not outlive the test.
    definirOuvreurLiens({});
    // The screen was built with a reference to the container, and the container came from the
    // environment, so they are released from the outermost user inwards.
    m_fenetre.reset();
    m_c.reset();
    m_env.reset();
}

void TestDemandeCatalogueDetailScreen::semer(const QString& id, Carte champs)
{
    // Only the reference can be chosen by the caller. The visitor name, date, currency, lines and
    // total are written over whatever was passed, so a test that needs other lines has to seed the
    // document again itself.
    if (!champs.contient(QStringLiteral("reference")))
        champs.inserer(QStringLiteral("reference"), QStringLiteral("AB12CD"));
    champs.inserer(QStringLiteral("nom_visiteur"), QStringLiteral("Awa Ndiaye"));
    champs.inserer(QStringLiteral("date_creation"), Horodatage::depuisMillisecondes(1'700'000'000'000));
    champs.inserer(QStringLiteral("devise_code"), QStringLiteral("XAF"));
    // One service line of 2 at 2000 gives the 4000 stored below as the total. Being a service, it
    // also counts as an item left to process when the panel marks the request as processed.
    champs.inserer(QStringLiteral("lignes"), Liste{Valeur(Carte{{"article_id", "a1"},
                                                                {"nom", "Coupe"},
                                                                {"type", "service"},
                                                                {"prix_unitaire", 2000},
                                                                {"quantite", 2}})});
    champs.inserer(QStringLiteral("total_indicatif"), 4000);
    m_env->session().semer(QStringLiteral("boutiques/%1/demandes_catalogue/%2").arg(m_boutique, id), champs);
}

Carte TestDemandeCatalogueDetailScreen::stocke(const QString& id)
{
    // The lookup result is dereferenced straight away, so the document must already have been
    // seeded.
    return *m_env->session().lireStocke(
        QStringLiteral("boutiques/%1/demandes_catalogue/%2").arg(m_boutique, id));
}

DemandeCatalogueDetailScreen* TestDemandeCatalogueDetailScreen::ouvrir(const QString& id,
                                                                       std::vector<Surcharge> surcharges)
{
    m_c = m_env->nouveauConteneur(std::move(surcharges));
    // Written before the screen is built, so that its very first read already finds the boutique
    // under which semer stores the requests.
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // The window is the parent and owns the screen. The returned pointer is only borrowed and dies
    // with the window at the next call or in cleanup.
    auto* ecran = new DemandeCatalogueDetailScreen(*m_c, id, m_fenetre.get());
    // The window has no layout, so nothing would stretch the screen to fill it; its size is copied
    // by hand.
    ecran->resize(m_fenetre->size());
    m_fenetre->show();
    return ecran;
}

QDialog* TestDemandeCatalogueDetailScreen::ouvrirPanneau(const QString& id, std::vector<Surcharge> surcharges)
{
    auto* ecran = ouvrir(id, std::move(surcharges));
    cliquer(ecran, QStringLiteral("convertirDemande"));
    QDialog* dialogue = nullptr;
    // QTRY_VERIFY leaves the enclosing function with a plain return, which does not compile in a
    // function that returns a pointer. The lambda returns void and takes that exit instead; after
    // a timeout the failure is recorded and the caller receives null.
    [&] {
        QTRY_VERIFY((dialogue = m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement"))));
    }();
    return dialogue;
}

void TestDemandeCatalogueDetailScreen::boutonsSelonEtat_data()
{
    // The column names and types must match the QFETCH lines of boutonsSelonEtat, which looks the
    // values up by name at run time.
    QTest::addColumn<Carte>("champs");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<bool>("enLigne");
    QTest::addColumn<QString>("boutons");
    QTest::addColumn<QString>("avis");
    // An accepted request that already has one element attached. Its row expects "off off on": the
    // attachment closes the refusal, while converting stays possible.
    const Carte avecBc{
        {"statut", "acceptee"},
        {"conversion", Carte{{"elements", Liste{Valeur(Carte{{"type", "bc_client"}, {"id", "bc1"}})}}}}};
    QTest::newRow("reçue") << Carte{{"statut", "recue"}} << true << true << "on on off"
                           << "";
    // A refusal is not final: the request can still be accepted, but neither refused again nor
    // converted.
    QTest::newRow("refusée") << Carte{{"statut", "refusee"}} << true << true << "on off off"
                             << "";
    QTest::newRow("acceptée avec un bon") << avecBc << true << true << "off off on"
                                          << "";
    // Online, an accepted request with nothing attached gives "off on on", as
    // accepterRefuserEtNote checks. Here the lost connection closes the conversion but leaves the
    // refusal open.
    QTest::newRow("acceptée hors ligne") << Carte{{"statut", "acceptee"}} << true << false << "off on off"
                                         << "Connexion requise pour traiter la demande.";
    QTest::newRow("convertie") << Carte{{"statut", "convertie"}} << true << true << "off off off"
                               << "";
    QTest::newRow("expirée") << Carte{{"statut", "expiree"}} << true << true << "absent absent absent"
                             << "Demande expirée : aucune action possible.";
    // The status alone would leave actions open; the presence of anonymisee_le overrides it and
    // removes the buttons altogether.
    QTest::newRow("anonymisée") << Carte{{"statut", "acceptee"}, {"anonymisee_le", Horodatage(1700000000, 0)}}
                                << true << true << "absent absent absent"
                                << "Demande anonymisée : lecture seule, aucune action possible.";
    // Same status as the first row, so the change from "on on off" to "off off off" comes from the
    // permission alone.
    QTest::newRow("sans permission") << Carte{{"statut", "recue"}} << false << true << "off off off"
                                     << messagePermission;
}

// The three actions and the notices by status, attachment, permission and connectivity.
void TestDemandeCatalogueDetailScreen::boutonsSelonEtat()
{
    QFETCH(Carte, champs);
    QFETCH(bool, permission);
    QFETCH(bool, enLigne);
    QFETCH(QString, boutons);
    QFETCH(QString, avis);
    // There is no column for this: a row counts as anonymised as soon as the field is present,
    // whatever its value.
    const bool anonyme = champs.contient(QStringLiteral("anonymisee_le"));
    // Every row gets a phone number, so a missing copy button can only come from the anonymisation
    // and not from an empty contact.
    champs.inserer(QStringLiteral("telephone"), QStringLiteral("+237 6 90 00 00 01"));
    semer(QStringLiteral("d1"), champs);
    // Without the right the request cannot be read: the employee loses it once the screen shows it.
    const QString employe =
        permission ? QString()
                   : m_env->nouvelEmploye(m_boutique,
                                          Carte{{"caisse", Carte{{"traiter_demandes_catalogue", true}}}});
    auto* ecran = ouvrir(QStringLiteral("d1"));
    // The connection is cut before the wait for the reference, so the offline row also requires
    // the request to be displayed in that state.
    if (!enLigne)
        m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    QTRY_VERIFY(visible(ecran, QStringLiteral("referenceDemande")));
    if (!permission) {
        const QString fiche = QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, employe);
        // The stored employee document is read back and only its permissions are replaced, so its
        // other fields survive the new seed and the change is limited to the lost right.
        Carte retiree = *m_env->session().lireStocke(fiche);
        retiree.inserer(QStringLiteral("permissions"),
                        Carte{{"caisse", Carte{{"traiter_demandes_catalogue", false}}}});
        m_env->session().semer(fiche, retiree);
    }
    QTRY_COMPARE(etatBoutons(ecran), boutons);
    // All off is also what shows while the permissions load.
    QTRY_COMPARE(textesVisibles(ecran).contains(messagePermission), !permission);
    // Rows without a notice have nothing to look for. On failure, all visible texts are printed,
    // separated by bars, to show what the screen said instead.
    if (!avis.isEmpty())
        QTRY_VERIFY2(textesVisibles(ecran).contains(avis),
                     qPrintable(textesVisibles(ecran).join(QLatin1Char('|'))));
    QCOMPARE(textesVisibles(ecran).contains(messagePermission), !permission);
    // The buttons read "off off off" while the permissions load too: the note shows once they have.
    QTRY_COMPARE(visible<QPlainTextEdit>(ecran, QStringLiteral("noteInterne")) == nullptr, anonyme);
    QPlainTextEdit* note = visible<QPlainTextEdit>(ecran, QStringLiteral("noteInterne"));
    QCOMPARE(visible(ecran, QStringLiteral("copierNumero")) == nullptr, anonyme);
    // The note follows a wider rule than the buttons. A refused request keeps an editable note
    // although two of its actions are off; a converted or expired one still shows the note, but
    // disabled; an anonymised one does not show it at all.
    const bool noteModifiable = permission && !anonyme &&
                                champs.valeur(QStringLiteral("statut")) != Valeur("convertie") &&
                                champs.valeur(QStringLiteral("statut")) != Valeur("expiree");
    // The pointer is null on the anonymised row, where the absence was checked just above.
    if (note)
        QCOMPARE(note->isEnabled(), noteModifiable);
    // The save button disappears when the note cannot be changed, whereas the field itself is
    // merely disabled.
    QCOMPARE(visible(ecran, QStringLiteral("enregistrerNote")) != nullptr, noteModifiable);
    // The treatment card shows once the request's linked documents are read, apart.
    QTRY_COMPARE(visible(ecran, QStringLiteral("carteTraitement")) != nullptr,
                 champs.valeur(QStringLiteral("statut")) == Valeur("convertie"));
    // The converted row carries no conversion field, so the treatment card has to say that the
    // request ended with nothing attached.
    if (champs.valeur(QStringLiteral("statut")) == Valeur("convertie")) {
        QTRY_VERIFY(textesVisibles(ecran).contains(
            QStringLiteral("Demande terminée sans aucun élément rattaché (traitée hors application).")));
        capturerEcran(m_fenetre.get(), QStringLiteral("demande_catalogue_detail_convertie"));
    }
}

// Accepting, a cancelled refusal, the note trimmed and cut, and a change from elsewhere that keeps the
// note being typed.
void TestDemandeCatalogueDetailScreen::accepterRefuserEtNote()
{
    semer(QStringLiteral("d1"), Carte{{"statut", "recue"}, {"notes_boutique", "Rappeler"}});
    auto* ecran = ouvrir(QStringLiteral("d1"));
    QTRY_COMPARE(etatBoutons(ecran), QStringLiteral("on on off"));
    QPlainTextEdit* note = visible<QPlainTextEdit>(ecran, QStringLiteral("noteInterne"));
    QCOMPARE(note->toPlainText(), QStringLiteral("Rappeler"));
    capturerEcran(m_fenetre.get(), QStringLiteral("demande_catalogue_detail"));

    // The counter is compared with its value before the click. A successful acceptance must raise
    // it by exactly one, and the cancelled refusal further down must leave it there.
    const int avant = m_c->lire(demandesModifieesProvider);
    cliquer(ecran, QStringLiteral("accepterDemande"));
    QTRY_COMPARE(stocke(QStringLiteral("d1")).valeur(QStringLiteral("statut")), Valeur("acceptee"));
    QTRY_VERIFY(visible<QLabel>(ecran, QStringLiteral("messageDemande")));
    QCOMPARE(message(ecran), QStringLiteral("Demande acceptée."));
    QCOMPARE(m_c->lire(demandesModifieesProvider), avant + 1);
    QTRY_COMPARE(etatBoutons(ecran), QStringLiteral("off on on"));

    prevoirReponseConfirmation(false);
    cliquer(ecran, QStringLiteral("refuserDemande"));
    // Nothing is expected to change, so there is no condition to poll for. The pause gives a write
    // sent by mistake the time to reach the store before the status is read.
    QTest::qWait(50);
    QCOMPARE(stocke(QStringLiteral("d1")).valeur(QStringLiteral("statut")), Valeur("acceptee"));
    QCOMPARE(m_c->lire(demandesModifieesProvider), avant + 1);

    // The 1500 characters typed must be stored as 1000, the rest being cut off.
    note->setPlainText(QString(1500, QLatin1Char('x')));
    cliquer(ecran, QStringLiteral("enregistrerNote"));
    QTRY_COMPARE(stocke(QStringLiteral("d1")).valeur(QStringLiteral("notes_boutique")),
                 Valeur(QString(1000, QLatin1Char('x'))));
    QTRY_COMPARE(message(ecran), QStringLiteral("Note enregistrée."));
    // Three spaces are trimmed to nothing, and saving them clears the earlier note instead of
    // being refused.
    note->setPlainText(QStringLiteral("   "));
    cliquer(ecran, QStringLiteral("enregistrerNote"));
    QTRY_COMPARE(stocke(QStringLiteral("d1")).valeur(QStringLiteral("notes_boutique")), Valeur(QString()));

    // This text is deliberately left unsaved, so that the incoming document competes with a draft.
    note->setPlainText(QStringLiteral("En cours de saisie"));
    Carte autre = stocke(QStringLiteral("d1"));
    autre.inserer(QStringLiteral("statut"), QStringLiteral("refusee"));
    autre.inserer(QStringLiteral("notes_boutique"), QStringLiteral("Autre note"));
    m_env->session().semer(QStringLiteral("boutiques/%1/demandes_catalogue/d1").arg(m_boutique), autre);
    // The new button states prove that the outside change has reached the screen. Comparing the
    // note sooner could pass simply because the refresh had not happened yet.
    QTRY_COMPARE(etatBoutons(ecran), QStringLiteral("on off off"));
    // The field is looked up again, so the check applies to the widget now displayed even if the
    // refresh had rebuilt it.
    QCOMPARE(visible<QPlainTextEdit>(ecran, QStringLiteral("noteInterne"))->toPlainText(),
             QStringLiteral("En cours de saisie"));
}

// The number copied as typed, the chat link with the digits only, a link that cannot be opened, and an
// unknown request.
void TestDemandeCatalogueDetailScreen::contactEtIntrouvable()
{
    semer(QStringLiteral("d1"), Carte{{"statut", "recue"}, {"telephone", "+237 690-00-00-01"}});
    QList<QUrl> ouverts;
    bool reussite = true;
    // Both locals are captured by reference: each click adds its link to the list, and switching
    // reussite later makes the same opener report a failure without installing another.
    definirOuvreurLiens([&](const QUrl& lien) {
        ouverts << lien;
        return reussite;
    });
    auto* ecran = ouvrir(QStringLiteral("d1"));
    cliquer(ecran, QStringLiteral("copierNumero"));
    QTRY_COMPARE(message(ecran), QStringLiteral("Numéro copié."));
    cliquer(ecran, QStringLiteral("whatsappVisiteur"));
    // From "+237 690-00-00-01" the plus sign, space and hyphens are dropped, which leaves
    // 237690000001. The comparison does not poll, so the opener has to be called during the click
    // itself.
    QCOMPARE(ouverts, QList<QUrl>{QUrl(QStringLiteral("https://wa.me/237690000001"))});
    reussite = false;
    cliquer(ecran, QStringLiteral("whatsappVisiteur"));
    QTRY_COMPARE(message(ecran), QStringLiteral("Impossible d'ouvrir WhatsApp."));

    // No document was seeded under d9. This call also replaces the window, so ecran must not be
    // used after it.
    auto* inconnu = ouvrir(QStringLiteral("d9"));
    QTRY_VERIFY(textesVisibles(inconnu).contains(QStringLiteral("Cette demande est introuvable.")));
}

// Marking as processed: one question without anything left, two with items left; then the stored status
// and the detail's message. Escape closes without a result.
void TestDemandeCatalogueDetailScreen::panneauMarquerTraitee()
{
    Carte autre{{"statut", "acceptee"}};
    semer(QStringLiteral("d1"), autre);
    Carte sansReste = stocke(QStringLiteral("d1"));
    // semer always writes the service line, so it is replaced here by a second seed. A line of
    // type "autre" leaves nothing to process, and marking d1 then asks one question; d2 keeps its
    // service line and asks two.
    sansReste.inserer(QStringLiteral("lignes"),
                      Liste{Valeur(Carte{
                          {"article_id", "a2"}, {"nom", "Bon cadeau"}, {"type", "autre"}, {"quantite", 1}})});
    m_env->session().semer(QStringLiteral("boutiques/%1/demandes_catalogue/d1").arg(m_boutique), sansReste);
    semer(QStringLiteral("d2"), Carte{{"statut", "acceptee"}, {"reference", "EF34GH"}});

    auto* ecran = ouvrir(QStringLiteral("d1"));
    cliquer(ecran, QStringLiteral("convertirDemande"));
    QDialog* dialogue = nullptr;
    // The assignment inside the condition runs again at each attempt, so dialogue ends up holding
    // the panel that was finally found.
    QTRY_VERIFY((dialogue = m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement"))));
    QTRY_VERIFY(
        textesVisibles(dialogue).contains(QStringLiteral("Aucun élément enregistré pour l'instant.")));
    QTest::keyClick(dialogue, Qt::Key_Escape);
    // findChild also returns hidden widgets, so this waits until the dialog is really gone from
    // the window. Otherwise the next search could pick up the closed panel.
    QTRY_VERIFY(!m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement")));
    QCOMPARE(message(ecran), QString());

    const int avant = m_c->lire(demandesModifieesProvider);
    cliquer(ecran, QStringLiteral("convertirDemande"));
    QTRY_VERIFY((dialogue = m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement"))));
    prevoirReponseConfirmation(true);
    cliquer(dialogue, QStringLiteral("marquerTraitee"));
    QTRY_COMPARE(stocke(QStringLiteral("d1")).valeur(QStringLiteral("statut")), Valeur("convertie"));
    QTRY_COMPARE(message(ecran), QStringLiteral("Demande classée comme traitée."));
    QCOMPARE(m_c->lire(demandesModifieesProvider), avant + 1);
    QTRY_VERIFY(visible(ecran, QStringLiteral("carteTraitement")));

    auto* deuxieme = ouvrir(QStringLiteral("d2"));
    cliquer(deuxieme, QStringLiteral("convertirDemande"));
    QTRY_VERIFY((dialogue = m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement"))));
    capturerEcran(dialogue, QStringLiteral("panneau_traitement_demande"));
    QVERIFY(!visible(dialogue, QStringLiteral("horsLigneClient")));
    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    QTRY_VERIFY(visible(dialogue, QStringLiteral("horsLigneClient")));
    // The connection is restored before marking, since processing a request requires it.
    m_env->session().connectivite().signaler({TypeConnexion::Wifi});
    // One answer for each of the two questions that the remaining service line brings up.
    prevoirReponseConfirmation(true);
    prevoirReponseConfirmation(true);
    cliquer(dialogue, QStringLiteral("marquerTraitee"));
    QTRY_COMPARE(stocke(QStringLiteral("d2")).valeur(QStringLiteral("statut")), Valeur("convertie"));
}

// The client section: the linked file, and the permission text for an employee without the right.
void TestDemandeCatalogueDetailScreen::panneauSectionClient()
{
    m_env->session().semer(QStringLiteral("boutiques/%1/clients/c1").arg(m_boutique),
                           Carte{{"nom", "Ndiaye"}, {"prenom", "Awa"}});
    // The link is seeded directly, with no search or creation. The fiche_creee flag selects the
    // wording: true reads as a file created from this request, and false, checked in
    // panneauRechercheEtLiaison, as one that already existed.
    semer(QStringLiteral("d1"),
          Carte{{"statut", "acceptee"}, {"conversion", Carte{{"client_id", "c1"}, {"fiche_creee", true}}}});
    auto* ecran = ouvrir(QStringLiteral("d1"));
    cliquer(ecran, QStringLiteral("convertirDemande"));
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement"))));
    QTRY_COMPARE(texte(dialogue, QStringLiteral("clientRattache")),
                 QStringLiteral("Client rattaché : Awa Ndiaye"));
    QVERIFY(textesVisibles(dialogue).contains(QStringLiteral("Fiche créée à partir de cette demande")));
    cliquer(dialogue, QStringLiteral("fermerPanneau"));
    QTRY_VERIFY(!m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement")));
    cliquer(ecran, QStringLiteral("convertirDemande"));
    QTRY_VERIFY((dialogue = m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement"))));
    // The note is written on the detail screen, not in the panel: the button closes the panel and
    // scrolls the detail down, hence a scroll position above zero and no message.
    cliquer(dialogue, QStringLiteral("ajouterNote"));
    QTRY_VERIFY(!m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement")));
    QTRY_VERIFY(
        visible<QScrollArea>(ecran, QStringLiteral("defilementDemande"))->verticalScrollBar()->value() > 0);
    QCOMPARE(message(ecran), QString());

    // This employee may process requests but not create or edit clients. The request is still
    // linked to c1, yet the panel must show the permission text in place of the linked file.
    m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"traiter_demandes_catalogue", true}}},
                                           {"clients", Carte{{"creer_modifier_client", false}}}});
    ecran = ouvrir(QStringLiteral("d1"));
    cliquer(ecran, QStringLiteral("convertirDemande"));
    QTRY_VERIFY((dialogue = m_fenetre->findChild<QDialog*>(QStringLiteral("dialoguePanneauTraitement"))));
    QTRY_VERIFY(visible(dialogue, QStringLiteral("permissionClient")));
    QVERIFY(!visible(dialogue, QStringLiteral("clientRattache")));
}

// A search by the visitor's phone, the choice of a file and its link; a request without a phone; the
// buttons that need the connection.
void TestDemandeCatalogueDetailScreen::panneauRechercheEtLiaison()
{
    const QString clients = QStringLiteral("boutiques/%1/clients/").arg(m_boutique);
    m_env->session().semer(clients + QStringLiteral("c1"),
                           Carte{{"nom", "Ndiaye"}, {"prenom", "Awa"}, {"telephone", "+237690000001"}});
    // Same phone as c1, so both must be found, and a blank first name that must not leave stray
    // spaces: the file is listed as "Ndiaye". The number of c3 differs by its last digit and must
    // stay out of the results.
    m_env->session().semer(clients + QStringLiteral("c2"),
                           Carte{{"nom", "Ndiaye"}, {"prenom", "  "}, {"telephone", "+237690000001"}});
    m_env->session().semer(clients + QStringLiteral("c3"),
                           Carte{{"nom", "Autre"}, {"telephone", "+237690000002"}});
    // The spaces differ from the numbers stored in the client files, so the search only succeeds
    // if it ignores them.
    semer(QStringLiteral("d1"), Carte{{"statut", "acceptee"}, {"telephone", "+237 690 00 00 01"}});
    // A phone made only of spaces counts as none: the panel offers creation directly, has no
    // search button and shows the visitor's name alone.
    semer(QStringLiteral("d2"), Carte{{"statut", "acceptee"}, {"telephone", "  "}});

    QDialog* dialogue = ouvrirPanneau(QStringLiteral("d2"));
    QTRY_COMPARE(etatBouton(dialogue, QStringLiteral("creerFicheClient")), QStringLiteral("on"));
    QCOMPARE(etatBouton(dialogue, QStringLiteral("rechercherFiche")), QStringLiteral("absent"));
    QTRY_COMPARE(texte(dialogue, QStringLiteral("visiteurPanneau")), QStringLiteral("Visiteur : Awa Ndiaye"));
    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    QTRY_COMPARE(etatBouton(dialogue, QStringLiteral("creerFicheClient")), QStringLiteral("off"));
    // Connectivity belongs to the session and not to the container, so it would still be cut for
    // the panel opened next.
    m_env->session().connectivite().signaler({TypeConnexion::Wifi});

    dialogue = ouvrirPanneau(QStringLiteral("d1"));
    QTRY_COMPARE(texte(dialogue, QStringLiteral("visiteurPanneau")),
                 QStringLiteral("Visiteur : Awa Ndiaye · +237 690 00 00 01"));
    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    QTRY_VERIFY(visible(dialogue, QStringLiteral("horsLigneClient")));
    // Searching stays possible offline, unlike creating or choosing a file, which write to the
    // backend.
    QTRY_COMPARE(etatBouton(dialogue, QStringLiteral("rechercherFiche")), QStringLiteral("on"));
    m_env->session().connectivite().signaler({TypeConnexion::Wifi});
    cliquer(dialogue, QStringLiteral("rechercherFiche"));
    QTRY_COMPARE(texte(dialogue, QStringLiteral("fichesTrouvees")), QStringLiteral("2 fiches trouvées"));
    const QStringList textes = textesVisibles(dialogue);
    QVERIFY(textes.contains(QStringLiteral("Awa Ndiaye")));
    QVERIFY(textes.contains(QStringLiteral("Ndiaye")));
    QCOMPARE(textes.count(QStringLiteral("Dernière visite : jamais")), 2);
    capturerEcran(dialogue, QStringLiteral("panneau_traitement_fiches_trouvees"));

    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    for (const char* nom : {"choisirFiche", "creerFicheAucune"})
        QTRY_COMPARE(etatBouton(dialogue, QString::fromLatin1(nom)), QStringLiteral("off"));
    m_env->session().connectivite().signaler({TypeConnexion::Wifi});

    QTRY_COMPARE(etatBouton(dialogue, QStringLiteral("choisirFiche")), QStringLiteral("on"));
    // The test does not assume which of the two files comes first. It reads the name beside the
    // first choose button, and later checks that it agrees with the client_id that was linked.
    const QString premier = visible(dialogue, QStringLiteral("choisirFiche"))
                                ->parentWidget()
                                ->findChildren<QLabel*>()
                                .first()
                                ->text();
    prevoirReponseConfirmation(false);
    cliquer(dialogue, QStringLiteral("choisirFiche"));
    // A pause and not a poll, because the cancelled choice must leave the request without a
    // conversion.
    QTest::qWait(50);
    QVERIFY(!stocke(QStringLiteral("d1")).contient(QStringLiteral("conversion")));
    prevoirReponseConfirmation(true);
    cliquer(dialogue, QStringLiteral("choisirFiche"));
    QTRY_VERIFY(stocke(QStringLiteral("d1")).contient(QStringLiteral("conversion")));
    const Carte conversion = stocke(QStringLiteral("d1")).valeur(QStringLiteral("conversion")).carte();
    const QString lie = conversion.valeur(QStringLiteral("client_id")).versTexte();
    QCOMPARE(premier, lie == QStringLiteral("c1") ? QStringLiteral("Awa Ndiaye") : QStringLiteral("Ndiaye"));
    QCOMPARE(conversion.valeur(QStringLiteral("fiche_creee")), Valeur(false));
    QTRY_COMPARE(texte(dialogue, QStringLiteral("clientRattache")),
                 QStringLiteral("Client rattaché : ") + premier);
    QVERIFY(textesVisibles(dialogue).contains(QStringLiteral("Fiche déjà existante")));
}

// The client form opened from the panel: left without saving changes nothing; saved then not linked
// leaves the created file to link, which the button links with the created flag.
void TestDemandeCatalogueDetailScreen::panneauCreationFiche()
{
    semer(QStringLiteral("d1"), Carte{{"statut", "acceptee"}});
    auto routeur = std::make_shared<Routeur>(
        std::vector<Route>{
            {QStringLiteral("/demandes-catalogue"), [](const EtatNavigation&) { return new QWidget; }},
            {QStringLiteral("/clients/nouveau"),
             [this](const EtatNavigation& e) {
                 // The pointer is null when the navigation carries no prefill, and the form then
                 // opens empty. The container is read through this when the route is built, which
                 // matters because ouvrirPanneau only creates it further down.
                 const auto* prefill = e.extraDe<ClientPrefillDemandeCatalogue>();
                 return new CreateClientScreen(*m_c, std::nullopt,
                                               prefill ? std::optional(*prefill) : std::nullopt);
             }}},
        QStringLiteral("/demandes-catalogue"));
    routeur->demarrer();
    QWidget* hote = routeur->hote();
    hote->resize(1366, 768);
    hote->show();
    // The override makes the panel navigate in this router, whose host is a separate window. The
    // form is therefore searched for under hote and the panel under m_fenetre.
    QDialog* dialogue = ouvrirPanneau(QStringLiteral("d1"), {appRouterProvider.surchargerParValeur(routeur)});

    cliquer(dialogue, QStringLiteral("creerFicheClient"));
    QTRY_VERIFY(hote->findChild<CreateClientScreen*>());
    QVERIFY(!dialogue->isVisible());
    // Going back returns no client, so the panel must reappear without offering a file to link.
    routeur->pop();
    QTRY_VERIFY(dialogue->isVisible());
    QVERIFY(!visible(dialogue, QStringLiteral("ficheNonReliee")));

    cliquer(dialogue, QStringLiteral("creerFicheClient"));
    CreateClientScreen* formulaire = nullptr;
    QTRY_VERIFY((formulaire = hote->findChild<CreateClientScreen*>()));
    // The visitor has a single name field, so the whole "Awa Ndiaye" arrives in the form's name
    // field.
    QTRY_COMPARE(formulaire->findChild<AppTextField*>(QStringLiteral("champNom"))->texte(),
                 QStringLiteral("Awa Ndiaye"));
    // Answers the question about linking that follows the save: the client is created, but the
    // request stays without a conversion.
    prevoirReponseConfirmation(false);
    formulaire->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"))->click();
    QTRY_VERIFY(visible(dialogue, QStringLiteral("ficheNonReliee")));
    QCOMPARE(texte(dialogue, QStringLiteral("ficheNonReliee")),
             QStringLiteral("La fiche est créée mais pas encore reliée à la demande."));
    QVERIFY(!stocke(QStringLiteral("d1")).contient(QStringLiteral("conversion")));

    prevoirReponseConfirmation(true);
    cliquer(dialogue, QStringLiteral("relierFicheCreee"));
    QTRY_VERIFY(stocke(QStringLiteral("d1")).contient(QStringLiteral("conversion")));
    const Carte conversion = stocke(QStringLiteral("d1")).valeur(QStringLiteral("conversion")).carte();
    // The flag stays true although the link was made in a second step, since the file does come
    // from this request.
    QCOMPARE(conversion.valeur(QStringLiteral("fiche_creee")), Valeur(true));
    const QString id = conversion.valeur(QStringLiteral("client_id")).versTexte();
    QVERIFY(m_env->session().lireStocke(QStringLiteral("boutiques/%1/clients/%2").arg(m_boutique, id)));
    QTRY_COMPARE(texte(dialogue, QStringLiteral("clientRattache")),
                 QStringLiteral("Client rattaché : Awa Ndiaye"));
}

// A request refused on another device while the panel is open: the server's refusal is shown and the
// panel stays open with its buttons back.
void TestDemandeCatalogueDetailScreen::panneauRefusServeur()
{
    semer(QStringLiteral("d1"), Carte{{"statut", "acceptee"}});
    QDialog* dialogue = ouvrirPanneau(QStringLiteral("d1"));
    // The panel was opened while the request was accepted. The stored status changes underneath
    // it, and the click comes at once, without waiting for a refresh.
    Carte refusee = stocke(QStringLiteral("d1"));
    refusee.inserer(QStringLiteral("statut"), QStringLiteral("refusee"));
    m_env->session().semer(QStringLiteral("boutiques/%1/demandes_catalogue/d1").arg(m_boutique), refusee);
    // The seeded service line is still unprocessed, so both questions are asked and must be
    // accepted before the server is reached.
    prevoirReponseConfirmation(true);
    prevoirReponseConfirmation(true);
    cliquer(dialogue, QStringLiteral("marquerTraitee"));
    QTRY_COMPARE(texte(dialogue, QStringLiteral("erreurPanneau")),
                 QStringLiteral("Cette demande n'est plus acceptée : rechargez-la avant de la traiter."));
    QCOMPARE(etatBouton(dialogue, QStringLiteral("marquerTraitee")), QStringLiteral("on"));
    // The failed attempt must not overwrite the status set by the other device.
    QCOMPARE(stocke(QStringLiteral("d1")).valeur(QStringLiteral("statut")), Valeur("refusee"));
}

// Generates the main function with a QApplication, which the widgets need. The moc output is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestDemandeCatalogueDetailScreen)
#include "test_demande_catalogue_detail_screen.moc"
