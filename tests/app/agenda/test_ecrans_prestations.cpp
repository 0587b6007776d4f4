/*
 * Drives the job screens as a user would and checks both what they show and what ends up stored. A
 * case writes its documents through the shared fixture, opens a screen on the fixture's container,
 * then finds widgets by object name and clicks or types. Screens fill in as data arrives, so the
 * first check after a change usually polls with QTRY_ macros, and the checks after it read at
 * once. Results are read from labels, the message bar, the test router's location or the server
 * document. The fixture lasts for the whole class, while init() and cleanup() renew the shop, the
 * router and the screen around every case.
 */
#include <memory>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/prestation_analyse_screen.h"
#include "app/presentation/screens/agenda/prestation_detail_screen.h"
#include "app/presentation/screens/agenda/prestations_list_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/money/dialogues_depenses.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Takes day before month and fixes the time at 15:30, so le(5, 1) is 5 January 2025 at 15:30.
Valeur le(int jour, int mois, int annee = 2025)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(annee, mois, jour), QTime(15, 30)));
}
} // namespace

// The job list, detail and profitability screens on the real backend and its cloturerPrestation, in a new
// shop for each case (the user its owner unless a case says otherwise).
class TestEcransPrestations final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void detailEtNouvelleDepense();
    void nouvelleDepenseRefusee_data();
    void nouvelleDepenseRefusee();
    void lierDepense();
    void cloture();
    void clotureDejaFaite();
    void sansPermission();
    void liste();
    void analyse_data();
    void analyse();
    void analyseTotalFige();
    void analyseEtats();

private:
    void ouvrir(QWidget* ecran);
    QString texte(const char* nom) const;
    bool visible(const char* nom) const;
    QString message() const;
    // Also moves an existing job on: analyseEtats() writes p2 a second time with another statut
    // while the screen is open.
    void prestation(const QString& id, const Carte& champs)
    {
        m_f->ecrire(QStringLiteral("prestations/") + id, champs);
    }
    void depense(const char* id, Valeur montant, Valeur type, Valeur lien);
    // Opens "Associer une dépense" and takes that choice.
    void associer(const char* choix);
    DialogueNouvelleDepense* nouvelleDepense();

    std::unique_ptr<FixtureOperationsStock> m_f;
    // Shared with the container through the provider override, so a navigation made by a screen
    // can be read here.
    std::shared_ptr<Routeur> m_routeur;
    // Owns the screen under test as a top-level widget. The text and visibility helpers
    // dereference it, so ouvrir() must come before them.
    std::unique_ptr<QWidget> m_ecran;
};

void TestEcransPrestations::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestEcransPrestations::init()
{
    // Every route builds a plain label holding its location. The cases check where a click leads
    // without building the real target screen.
    const auto page = [](const EtatNavigation& e) { return new QLabel(e.emplacement); };
    m_routeur = std::make_shared<Routeur>(
        std::vector<Route>{Route{QStringLiteral("/prestations"), page},
                           Route{QStringLiteral("/prestations/:prestationId"), page},
                           Route{QStringLiteral("/prestations/:prestationId/analyse"), page},
                           Route{QStringLiteral("/top-prestations"), page},
                           Route{QStringLiteral("/vente/:venteId"), page}},
        QStringLiteral("/prestations"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    // The override has to be in the list before nouvelleBoutique() takes it, so that the screens
    // of this shop navigate with the router the cases look at.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_f->nouvelleBoutique(std::move(surcharges));
    // The category that depense() refers to and that the new expense dialog is given, so it must
    // exist in each new shop.
    m_f->ecrire(QStringLiteral("categories_charges/cat1"), {{"nom", "Matériel"}});
}

void TestEcransPrestations::cleanup()
{
    // The screen goes first, while the shop and the router it was built on still exist; the router
    // is released last.
    m_ecran.reset();
    m_f->terminer();
    m_routeur.reset();
}

void TestEcransPrestations::ouvrir(QWidget* ecran)
{
    // Takes ownership and deletes the previous screen. The new one has already been constructed by
    // the caller, so both exist for a moment when a case opens several in a row.
    m_ecran.reset(ecran);
    m_ecran->resize(1366, 768);
    // Needed by texte() and visible(), which ignore widgets that are not really on show.
    m_ecran->show();
}

QString TestEcransPrestations::texte(const char* nom) const
{
    // Several labels may share a name, so hidden ones are skipped and the first visible one wins.
    // With none visible the result is an empty string, which lets QTRY_COMPARE poll while the
    // screen is still loading. An empty label and an absent one give the same answer.
    for (QLabel* l : m_ecran->findChildren<QLabel*>(QString::fromLatin1(nom)))
        if (l->isVisible())
            return l->text();
    return QString();
}

bool TestEcransPrestations::visible(const char* nom) const
{
    // isVisible() is also false when a parent is hidden. A widget that was never created counts as
    // not visible too, so a negative check means something only once the screen is known to have
    // loaded; the cases wait for a positive sign first.
    for (QWidget* w : m_ecran->findChildren<QWidget*>(QString::fromLatin1(nom)))
        if (w->isVisible())
            return true;
    return false;
}

QString TestEcransPrestations::message() const
{
    // The bar is looked up from the window rather than among the screen's own children only. A
    // hidden bar reads as empty, so an old text left in it is not mistaken for a current message.
    auto* barre = m_ecran->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->texte() : QString();
}

void TestEcransPrestations::depense(const char* id, Valeur montant, Valeur type, Valeur lien)
{
    Carte champs{{"libelle", QStringLiteral("Dépense ") + QString::fromLatin1(id)},
                 {"montant_enc", montant},
                 {"categorie", "cat1"},
                 {"frequence", "ponctuelle"},
                 {"mode_paiement", "administration"},
                 {"auteur_id", m_f->env().uid()},
                 {"date_debut", le(2, 1)}};
    // A null type or link leaves the key out of the document instead of storing a null.
    // lierDepense() relies on this to make expenses with no link at all, or with a document id but
    // no type.
    if (!type.estNul())
        champs.inserer("document_lie_type", type);
    if (!lien.estNul())
        champs.inserer("document_lie_id", lien);
    m_f->ecrire(QStringLiteral("charges/") + QString::fromLatin1(id), champs);
}

void TestEcransPrestations::associer(const char* choix)
{
    cliquer(m_ecran.get(), QStringLiteral("associerDepense"));
    DialogueAssocierDepense* d = nullptr;
    // On a timeout the macro returns from this helper only; the calling case goes on, already
    // marked as failed.
    QTRY_VERIFY((d = m_ecran->findChild<DialogueAssocierDepense*>()) && d->isVisible());
    QCOMPARE(d->windowTitle(), QStringLiteral("Associer une dépense"));
    QTest::mouseClick(d->findChild<QWidget*>(QString::fromLatin1(choix)), Qt::LeftButton);
}

DialogueNouvelleDepense* TestEcransPrestations::nouvelleDepense()
{
    associer("choixNouvelle");
    DialogueNouvelleDepense* d = nullptr;
    // QTRY_VERIFY contains a bare return, which does not compile in a function that returns a
    // pointer, hence the lambda. After a timeout the pointer may still be null, so callers check
    // it before use.
    [&] { QTRY_VERIFY((d = m_ecran->findChild<DialogueNouvelleDepense*>()) && d->isVisible()); }();
    return d;
}

// The total counts only this job's "prestation" expenses; a new one is created linked to the job.
void TestEcransPrestations::detailEtNouvelleDepense()
{
    prestation(QStringLiteral("p1"),
               {{"vente_id", "v1"}, {"statut", "en_cours"}, {"notes", "Pose carrelage"}});
    // Only c1 and c2 match on both type and id: 150 + 100 = 250. c3 and c5 carry this job's id
    // under another type, and c4 has the right type but belongs to p2, so each would change the
    // total if one half of the filter were dropped.
    depense("c1", 150, "prestation", "p1");
    depense("c2", 100, "prestation", "p1");
    depense("c3", 70, "reception", "p1");
    depense("c4", 30, "prestation", "p2");
    depense("c5", 20, "production", "p1");
    ouvrir(new PrestationDetailScreen(m_f->conteneur(), QStringLiteral("p1")));
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total : 250"));
    QCOMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("ligneDepense")).size(), 2);
    QCOMPARE(texte("statutPrestation"), QStringLiteral("en_cours"));
    QCOMPARE(texte("notesPrestation"), QStringLiteral("Pose carrelage"));
    // The rights may arrive after the job and its expenses.
    QTRY_VERIFY(visible("cloturerPrestation"));
    // The job is still running, so there is no analysis to open yet.
    QVERIFY(!visible("voirAnalyse"));

    DialogueNouvelleDepense* d = nouvelleDepense();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Nouvelle dépense de prestation"));
    // The padded label and the blank notes must not stop the creation. The amount uses a decimal
    // point; the same kind of number with a comma is refused in nouvelleDepenseRefusee().
    d->findChild<AppTextField*>(QStringLiteral("champLibelle"))->definirTexte(QStringLiteral(" Colle "));
    d->findChild<AppTextField*>(QStringLiteral("champMontant"))->definirTexte(QStringLiteral("15.5"));
    d->findChild<AppTextField*>(QStringLiteral("champNotes"))->definirTexte(QStringLiteral("  "));
    // Emits the field's signal directly, which stands for picking cat1 without opening its list of
    // choices.
    emit d->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))->idChoisi(QStringLiteral("cat1"));
    d->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    QTRY_COMPARE(message(), QStringLiteral("Dépense créée et liée."));
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("ligneDepense")).size(), 3);
    // 250 + 15.5 = 265.5, shown rounded to 266. The third row is awaited just before, so the total
    // is read once the new expense has reached the screen.
    QCOMPARE(texte("totalDepenses"), QStringLiteral("Total : 266"));
    capturerEcran(m_ecran.get(), QStringLiteral("prestation_detail"));
}

void TestEcransPrestations::nouvelleDepenseRefusee_data()
{
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QString>("montant");
    // When false, the case leaves the category field untouched.
    QTest::addColumn<bool>("categorie");
    // Each row spoils a single entry and keeps the other two valid, so a refusal can be traced to
    // that entry. The rows expect the same message.
    QTest::newRow("virgule décimale") << "Colle"
                                      << "15,5" << true;
    QTest::newRow("zéro") << "Colle"
                          << "0" << true;
    QTest::newRow("négatif") << "Colle"
                             << "-1" << true;
    QTest::newRow("pas un nombre") << "Colle"
                                   << "abc" << true;
    QTest::newRow("libellé blanc") << "   "
                                   << "15" << true;
    QTest::newRow("sans catégorie") << "Colle"
                                    << "15" << false;
}

// The dialog stays open with the error; nothing is written.
void TestEcransPrestations::nouvelleDepenseRefusee()
{
    QFETCH(QString, libelle);
    QFETCH(QString, montant);
    QFETCH(bool, categorie);
    prestation(QStringLiteral("p1"), {{"vente_id", "v1"}, {"statut", "en_cours"}});
    ouvrir(new PrestationDetailScreen(m_f->conteneur(), QStringLiteral("p1")));
    // The button appears once the job and the user's rights have been loaded; nouvelleDepense()
    // clicks it.
    QTRY_VERIFY(visible("associerDepense"));
    DialogueNouvelleDepense* d = nouvelleDepense();
    QVERIFY(d);
    d->findChild<AppTextField*>(QStringLiteral("champLibelle"))->definirTexte(libelle);
    d->findChild<AppTextField*>(QStringLiteral("champMontant"))->definirTexte(montant);
    if (categorie)
        emit d->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
            ->idChoisi(QStringLiteral("cat1"));
    d->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    // Compared without waiting, so the refusal has to be decided during the click itself, with no
    // answer from the backend.
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("erreurDepense"))->text(),
             QStringLiteral("Renseignez libellé, montant et catégorie valides."));
    QVERIFY(d->isVisible());
    d->reject();
    // This case writes no expense of its own, so a single document here would have come from the
    // refused dialog.
    QCOMPARE(m_f->compter(QStringLiteral("charges")), 0);
}

// Offered: the expenses without a linked type (one with a stray document id too), not one of a reception.
void TestEcransPrestations::lierDepense()
{
    prestation(QStringLiteral("p1"), {{"vente_id", "v1"}, {"statut", "en_cours"}});
    depense("recep", 70, "reception", "r1");
    ouvrir(new PrestationDetailScreen(m_f->conteneur(), QStringLiteral("p1")));
    QTRY_VERIFY(visible("associerDepense"));
    associer("choixExistante");
    // The only expense so far belongs to a reception. With nothing to offer, the screen gives a
    // message and opens no dialog.
    QTRY_COMPARE(message(), QStringLiteral("Aucune dépense non liée disponible."));
    QVERIFY(!m_ecran->findChild<DialogueLierDepense*>());

    // Both lack a type. "egaree" also keeps a document id, which shows that the missing type alone
    // decides what is offered.
    depense("libre", 40, Valeur(), Valeur());
    depense("egaree", 60, Valeur(), "vieux");
    associer("choixExistante");
    DialogueLierDepense* d = nullptr;
    QTRY_VERIFY((d = m_ecran->findChild<DialogueLierDepense*>()) && d->isVisible());
    QCOMPARE(d->windowTitle(), QStringLiteral("Lier une dépense existante"));
    QStringList offertes;
    for (int i = 0; i < d->liste()->count(); ++i)
        offertes << d->liste()->item(i)->text();
    // Sorted so that the comparison checks which expenses are offered and not the order of the
    // list.
    offertes.sort();
    QCOMPARE(offertes, (QStringList{"Dépense egaree\n60", "Dépense libre\n40"}));
    // The list was just checked to hold exactly these two entries, so if the first is not "Dépense
    // libre" it is the second.
    const int rang = d->liste()->item(0)->text().startsWith(QStringLiteral("Dépense libre")) ? 0 : 1;
    // An item view receives its mouse events on the viewport, and visualItemRect() gives viewport
    // coordinates, so the click must be sent there and not to the list itself.
    QTest::mouseClick(d->liste()->viewport(), Qt::LeftButton, {},
                      d->liste()->visualItemRect(d->liste()->item(rang)).center());
    QTRY_COMPARE(message(), QStringLiteral("Dépense liée."));
    // Only the 40 of "libre" counts; 100 would mean that "egaree" had been linked as well.
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total : 40"));
    const Carte liee = m_f->lireServeur(QStringLiteral("charges/libre"));
    QCOMPARE(liee.valeur("document_lie_type"), Valeur("prestation"));
    QCOMPARE(liee.valeur("document_lie_id"), Valeur("p1"));
    // depense() does not set this field, and the linked expense is expected to hold an explicit
    // false.
    QCOMPARE(liee.valeur("utilise_pour_calcul_cout"), Valeur(false));
}

// Confirmed, the backend freezes 250; the actions give way to "Voir l'analyse"; "Non" does nothing.
void TestEcransPrestations::cloture()
{
    // The stored total starts at 0, so the 250 read at the end cannot be a value the case wrote
    // itself.
    prestation(QStringLiteral("p1"), {{"vente_id", "v1"}, {"statut", "en_cours"}, {"total_depenses_enc", 0}});
    depense("c1", 150, "prestation", "p1");
    depense("c2", 100, "prestation", "p1");
    ouvrir(new PrestationDetailScreen(m_f->conteneur(), QStringLiteral("p1")));
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total : 250"));
    // Prepares the answer before the click that asks for it. It serves once: the second click
    // below brings up the real dialog.
    prevoirReponseConfirmation(false);
    m_ecran->findChild<BoutonApp*>(QStringLiteral("cloturerPrestation"))->click();
    QCOMPARE(m_f->lireServeur(QStringLiteral("prestations/p1")).valeur("statut"), Valeur("en_cours"));

    m_ecran->findChild<BoutonApp*>(QStringLiteral("cloturerPrestation"))->click();
    QDialog* confirmation = nullptr;
    QTRY_VERIFY((confirmation = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"))) &&
                confirmation->isVisible());
    QCOMPARE(confirmation->windowTitle(), QStringLiteral("Clôturer la prestation ?"));
    QCOMPARE(confirmation->findChild<QLabel*>(QStringLiteral("messageConfirmation"))->text(),
             QStringLiteral("Cette action est irréversible. Le total des dépenses sera figé."));
    QCOMPARE(confirmation->findChild<QAbstractButton*>(QStringLiteral("boutonAnnuler"))->text(),
             QStringLiteral("Non"));
    auto* clore = confirmation->findChild<QAbstractButton*>(QStringLiteral("boutonConfirmer"));
    QCOMPARE(clore->text(), QStringLiteral("Clôturer"));
    clore->click();
    QTRY_COMPARE(message(), QStringLiteral("Prestation clôturée avec succès."));
    QTRY_VERIFY(visible("voirAnalyse"));
    // voirAnalyse is awaited first, so these absences are checked on the closed state and not on a
    // screen still waiting for the backend.
    QVERIFY(!visible("cloturerPrestation") && !visible("associerDepense") && !visible("occupe"));
    QCOMPARE(texte("statutPrestation"), QStringLiteral("terminee"));
    const Carte doc = m_f->lireServeur(QStringLiteral("prestations/p1"));
    // 150 + 100, the same sum as the screen showed before closing. The case never writes date_fin,
    // so the timestamp below comes from the closing too.
    QCOMPARE(doc.valeur("total_depenses_enc"), Valeur(250));
    QVERIFY(doc.valeur("date_fin").estHorodatage());
    m_ecran->findChild<BoutonApp*>(QStringLiteral("voirAnalyse"))->click();
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/prestations/p1/analyse"));
}

// Closed from another device while the confirmation is open: the backend's refusal word for word.
void TestEcransPrestations::clotureDejaFaite()
{
    prestation(QStringLiteral("p1"), {{"vente_id", "v1"}, {"statut", "en_cours"}});
    ouvrir(new PrestationDetailScreen(m_f->conteneur(), QStringLiteral("p1")));
    QTRY_VERIFY(visible("cloturerPrestation"));
    m_ecran->findChild<BoutonApp*>(QStringLiteral("cloturerPrestation"))->click();
    QDialog* confirmation = nullptr;
    QTRY_VERIFY((confirmation = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"))) &&
                confirmation->isVisible());
    // The second client calls the backend function while this screen's dialog is still open.
    // Waiting for the call to end ensures that the job is already closed when the user confirms.
    attendre(m_f->env().autreClient().fonctions().appeler(
        QStringLiteral("cloturerPrestation"),
        Carte{{"boutiqueId", m_f->boutique()}, {"prestationId", "p1"}, {"appareilId", "autre"}}));
    // The screen behind the dialog has received the new status by now. Confirming still leads to a
    // refusal, which the screen shows in its "erreur" label.
    QTRY_VERIFY(visible("voirAnalyse"));
    confirmation->findChild<QAbstractButton*>(QStringLiteral("boutonConfirmer"))->click();
    QTRY_COMPARE(texte("erreur"), QStringLiteral("Cette prestation est déjà clôturée."));
    // The device id of the first closing is still stored, so the refused attempt has not
    // overwritten the document.
    QCOMPARE(m_f->lireServeur(QStringLiteral("prestations/p1")).valeur("appareil_id"), Valeur("autre"));
}

// Without gerer_prestations: the detail without its actions ("Voir l'analyse" still), the list restricted.
void TestEcransPrestations::sansPermission()
{
    prestation(QStringLiteral("p1"), {{"vente_id", "v1"}, {"statut", "en_cours"}});
    prestation(QStringLiteral("p2"), {{"vente_id", "v2"}, {"statut", "terminee"}, {"total_depenses_enc", 5}});
    depense("c1", 150, "prestation", "p1");
    // The documents above are written first, while the session is still the owner's; after this
    // the user is an employee with the given rights.
    m_f->devenirEmploye(Carte{{"gerer_prestations", false}, {"voir_contrats", true}},
                        QStringLiteral("services_rdv"));
    ouvrir(new PrestationDetailScreen(m_f->conteneur(), QStringLiteral("p1")));
    // Expenses stay readable without the right. The total is awaited before the missing buttons
    // are checked, as they would be missing on an unloaded screen as well.
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total : 150"));
    QVERIFY(visible("voirVente"));
    QVERIFY(!visible("associerDepense") && !visible("cloturerPrestation"));
    // p2 is finished, and its analysis stays reachable for this employee.
    ouvrir(new PrestationDetailScreen(m_f->conteneur(), QStringLiteral("p2")));
    QTRY_VERIFY(visible("voirAnalyse"));
    ouvrir(new PrestationsListScreen(m_f->conteneur()));
    QTRY_COMPARE(texte("accesRestreint"), QStringLiteral("— Accès restreint —"));
    QVERIFY(!visible("topPrestations"));
}

// Latest start first (undated last), titled by the notes or the sale, searched by the notes; a finished
// job opens its analysis.
void TestEcransPrestations::liste()
{
    // Opened on an empty shop, so the cards written afterwards must reach a list that is already
    // on screen.
    ouvrir(new PrestationsListScreen(m_f->conteneur()));
    QTRY_COMPARE(texte("aucunePrestation"), QStringLiteral("Aucune prestation."));
    QVERIFY(visible("topPrestations"));
    prestation(QStringLiteral("ancienne"), {{"vente_id", "v1"},
                                            {"statut", "terminee"},
                                            {"total_depenses_enc", 250},
                                            {"date_debut", le(1, 1, 2001)}});
    // Covers the fallbacks: an unknown status is shown as it is, empty notes give way to the sale
    // as title, and a missing start date sends the job to the end.
    prestation(QStringLiteral("sansDate"), {{"vente_id", "v2"}, {"statut", "xyz"}, {"notes", ""}});
    // Has no statut and is expected to read "En cours". It is written last but started latest, so
    // the expected order cannot come from the order of writing.
    prestation(QStringLiteral("recente"),
               {{"vente_id", "v3"}, {"notes", "Pose parquet"}, {"date_debut", le(1, 1, 2024)}});
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("cartePrestation")).size(), 3);
    QStringList lignes;
    // The cards are taken in the order of the widget tree, and the comparison below is not sorted,
    // so it checks the order of the list too.
    for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("cartePrestation"))) {
        auto* total = c->findChild<QLabel*>(QStringLiteral("totalDepenses"));
        lignes << c->findChild<QLabel*>(QStringLiteral("titrePrestation"))->text() + QLatin1Char('|') +
                      c->findChild<QLabel*>(QStringLiteral("statutPrestation"))->text() + QLatin1Char('|') +
                      (total ? total->text() : QString());
    }
    QCOMPARE(lignes, (QStringList{"Pose parquet|En cours|", "Vente v1|Terminée|Total dépenses : 250",
                                  "Vente v2|xyz|"}));
    capturerEcran(m_ecran.get(), QStringLiteral("prestations_liste"));

    QLineEdit* recherche = m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"));
    saisirTexte(recherche, QStringLiteral("parquet"));
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("cartePrestation")).size(), 1);
    recherche->clear();
    // Two cards have "Vente" in their title but not in their notes. Finding nothing shows that the
    // title is not searched.
    saisirTexte(recherche, QStringLiteral("Vente"));
    QTRY_COMPARE(texte("aucunResultat"), QStringLiteral("Aucun résultat."));
    recherche->clear();
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("cartePrestation")).size(), 3);

    // Hides the free function of the same name within this case. Cards share one object name, so
    // the job is recognised by the id held in the accessible name.
    const auto cliquer = [this](const QString& id) {
        for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("cartePrestation")))
            if (c->accessibleName() == id)
                QTest::mouseClick(c, Qt::LeftButton);
    };
    // The router builds only its placeholder labels and the list stays in its own window, so the
    // same cards can be clicked again after a navigation. A finished job leads to the analysis,
    // one with an unknown status to the detail.
    cliquer(QStringLiteral("ancienne"));
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/prestations/ancienne/analyse"));
    cliquer(QStringLiteral("sansDate"));
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/prestations/sansDate"));
    m_ecran->findChild<QAbstractButton*>(QStringLiteral("topPrestations"))->click();
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/top-prestations"));
}

void TestEcransPrestations::analyse_data()
{
    QTest::addColumn<Carte>("vente");
    QTest::addColumn<qint64>("ligne");
    // Stored as the job's frozen total_depenses_enc; the cases create no separate expenses.
    QTest::addColumn<Valeur>("depenses");
    QTest::addColumn<QStringList>("attendu"); // revenu, dépenses, ligne de rentabilité
    QTest::addColumn<bool>("vert");
    // Null settings are left out of the sale, so the rows without tax run on a document that has
    // neither avec_tva nor mode_prix.
    const auto vente = [](Valeur tva, Valeur mode, Carte ligne) {
        Carte v{{"statut", "validee"}, {"lignes", Liste{Valeur(std::move(ligne))}}};
        if (!tva.estNul())
            v.inserer("avec_tva", tva);
        if (!mode.estNul())
            v.inserer("mode_prix", mode);
        return v;
    };
    const Carte remise{{"nom_article", "Pose"}, {"prix_unitaire", 500}, {"qte", 2}, {"remise_ligne", 100}};
    const Carte taxee{{"nom_article", "Pose"}, {"prix_unitaire", 118}, {"qte", 1}, {"taux_tva", 18}};
    // 500 × 2 − 100 = 900 of revenue; 900 − 250 = 650, and 650 / 900 = 72.2%, shown as 72%.
    QTest::newRow("sans TVA, remise")
        << vente(Valeur(), Valeur(), remise) << qint64(0) << Valeur(250)
        << QStringList{"900.00", "Dépenses : 250.00", "Rentabilité : 650.00 (72%)"} << true;
    // With "ttc" the price includes the tax: 118 / 1.18 = 100.
    QTest::newRow("TVA ttc") << vente(true, "ttc", taxee) << qint64(0) << Valeur(0)
                             << QStringList{"100.00", "Dépenses : 0.00", "Rentabilité : 100.00 (100%)"}
                             << true;
    // With "ht" the same 118 is already before tax: 118 − 18 = 100, and 100 / 118 = 84.7%, shown
    // as 85%.
    QTest::newRow("TVA ht") << vente(true, "ht", taxee) << qint64(0) << Valeur(18)
                            << QStringList{"118.00", "Dépenses : 18.00", "Rentabilité : 100.00 (85%)"}
                            << true;
    // 200 − 300 = −100, which is −50% of the revenue and turns the result red.
    QTest::newRow("perte") << vente(Valeur(), Valeur(), Carte{{"prix_unitaire", 200}, {"qte", 1}})
                           << qint64(0) << Valeur(300)
                           << QStringList{"200.00", "Dépenses : 300.00", "Rentabilité : -100.00 (-50%)"}
                           << false;
    // The empty map makes analyse() write no sale. Revenue falls to 0, and the rate is given as 0%
    // since there is nothing to divide by.
    QTest::newRow("vente supprimée") << Carte{} << qint64(0) << Valeur(40)
                                     << QStringList{"0.00", "Dépenses : 40.00", "Rentabilité : -40.00 (0%)"}
                                     << false;
    // The sale has one line, at index 0, so index 1 points past the end and counts as no revenue.
    QTest::newRow("ligne au-delà") << vente(Valeur(), Valeur(), remise) << qint64(1) << Valeur(40)
                                   << QStringList{"0.00", "Dépenses : 40.00", "Rentabilité : -40.00 (0%)"}
                                   << false;
    // Without qte the price adds nothing, so only the discount remains: 0 − 30 = −30. A plain
    // division would give −30 / −30 = 100%; for a negative revenue the rate is held at 0%.
    QTest::newRow("revenu négatif") << vente(Valeur(), Valeur(),
                                             Carte{{"prix_unitaire", 10}, {"remise_ligne", 30}})
                                    << qint64(0) << Valeur(0)
                                    << QStringList{"-30.00", "Dépenses : 0.00", "Rentabilité : -30.00 (0%)"}
                                    << false;
}

// The revenue without tax of the job's line, not rounded, against the frozen expenses.
void TestEcransPrestations::analyse()
{
    QFETCH(Carte, vente);
    QFETCH(qint64, ligne);
    QFETCH(Valeur, depenses);
    QFETCH(QStringList, attendu);
    QFETCH(bool, vert);
    if (!vente.estVide())
        m_f->ecrire(QStringLiteral("ventes/v1"), vente);
    prestation(QStringLiteral("p1"), {{"vente_id", "v1"},
                                      {"ligne_vente_id", ligne},
                                      {"statut", "terminee"},
                                      {"total_depenses_enc", depenses},
                                      {"date_fin", le(5, 1)}});
    ouvrir(new PrestationAnalyseScreen(m_f->conteneur(), QStringLiteral("p1")));
    QTRY_VERIFY(visible("ligneRentabilite"));
    QCOMPARE((QStringList{texte("revenu"), texte("depensesRentabilite"), texte("ligneRentabilite")}),
             attendu);
    QCOMPARE(texte("revenuRentabilite"), QStringLiteral("Revenu : ") + attendu.first());
    QCOMPARE(texte("dateCloture"), QStringLiteral("Clôturée le 5/1/2025"));
    // Green for a gain and red for a loss, expected both on the line and on the block around it.
    const QString couleur = vert ? QStringLiteral("#16a34a") : QStringLiteral("#dc2626");
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("ligneRentabilite"))->styleSheet().contains(couleur));
    QVERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("rentabilite"))->styleSheet().contains(couleur));
}

// Expenses listed after the closing do not change the frozen total shown.
void TestEcransPrestations::analyseTotalFige()
{
    m_f->ecrire(
        QStringLiteral("ventes/v1"),
        {{"statut", "validee"},
         {"lignes", Liste{Valeur(Carte{{"nom_article", "Pose"}, {"prix_unitaire", 900}, {"qte", 1}})}}});
    prestation(QStringLiteral("p1"),
               {{"vente_id", "v1"}, {"statut", "terminee"}, {"total_depenses_enc", 250}});
    // The listed expense (100) differs on purpose from the frozen 250, so the figures below show
    // which of the two was used.
    depense("c1", 100, "prestation", "p1");
    ouvrir(new PrestationAnalyseScreen(m_f->conteneur(), QStringLiteral("p1")));
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("ligneDepense")).size(), 1);
    // A new body is shown on the next turn of the event loop.
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total dépenses : 250"));
    QCOMPARE(texte("depensesRentabilite"), QStringLiteral("Dépenses : 250.00"));
    QCOMPARE(texte("nomArticle"), QStringLiteral("Pose"));
    // This job is finished but has no date_fin, so no closing date is shown.
    QVERIFY(!visible("dateCloture"));
    capturerEcran(m_ecran.get(), QStringLiteral("prestation_analyse"));
    // The listed expenses now add up to 600, while the frozen total must stay at 250.
    depense("c2", 500, "prestation", "p1");
    QTRY_COMPARE(texte("libelleDepense"), QStringLiteral("Dépense c1"));
    // Counted inside the "analyse" widget rather than over the whole screen, so rows lying
    // elsewhere in the tree do not enter the count.
    QTRY_COMPARE(m_ecran->findChild<QWidget*>(QStringLiteral("analyse"))
                     ->findChildren<QWidget*>(QStringLiteral("ligneDepense"))
                     .size(),
                 2);
    // 900 − 250 = 650 and 72%, still computed from the frozen total.
    QTRY_COMPARE(texte("ligneRentabilite"), QStringLiteral("Rentabilité : 650.00 (72%)"));
    QCOMPARE(texte("totalDepenses"), QStringLiteral("Total dépenses : 250"));
}

// A missing job, then a running one that is closed while the screen is open.
void TestEcransPrestations::analyseEtats()
{
    // p1 is never written in this case, so the screen has to report it as missing instead of
    // waiting.
    ouvrir(new PrestationAnalyseScreen(m_f->conteneur(), QStringLiteral("p1")));
    QTRY_COMPARE(texte("introuvable"), QStringLiteral("Prestation introuvable."));
    m_f->ecrire(
        QStringLiteral("ventes/v1"),
        {{"statut", "validee"}, {"lignes", Liste{Valeur(Carte{{"prix_unitaire", 300}, {"qte", 1}})}}});
    prestation(QStringLiteral("p2"), {{"vente_id", "v1"}, {"statut", "en_cours"}});
    ouvrir(new PrestationAnalyseScreen(m_f->conteneur(), QStringLiteral("p2")));
    QTRY_COMPARE(texte("nonCloturee"),
                 QStringLiteral("Cette prestation n'est pas encore clôturée — l'analyse "
                                "n'est disponible qu'une fois la prestation terminée."));
    // Writes the same job again under the open screen, which must replace its notice by the
    // analysis without being reopened: 300 − 100 = 200, and 200 / 300 = 66.7%, shown as 67%.
    prestation(QStringLiteral("p2"),
               {{"vente_id", "v1"}, {"statut", "terminee"}, {"total_depenses_enc", 100}});
    QTRY_COMPARE(texte("ligneRentabilite"), QStringLiteral("Rentabilité : 200.00 (67%)"));
}

// Widgets need a QApplication, which this macro creates. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestEcransPrestations)
#include "test_ecrans_prestations.moc"
