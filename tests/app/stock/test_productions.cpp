/*
 * Follows a production run through its screens: creating it, listing it, linking expenses, closing
 * it into stock and reading its cost analysis. Each test starts from the articles, stock and
 * locations that init() prepares, writes the runs and expenses it needs to the server, then opens
 * one screen at a time with ouvrir() and polls its named labels through texte() and visible().
 * Articles are present twice, in the local cache and for p1 also on the server, with different
 * cost prices, so the figures show which side a screen reads. A router with placeholder pages
 * records where the creation screen leads.
 */
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/core/repositories/stock/production_repository.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
#include "app/presentation/screens/stock/create_production_screen.h"
#include "app/presentation/screens/stock/dialogue_cloture_production.h"
#include "app/presentation/screens/stock/production_analyse_screen.h"
#include "app/presentation/screens/stock/production_detail_screen.h"
#include "app/presentation/screens/stock/productions_list_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/money/dialogues_depenses.h"
#include "fixture_operations_stock.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/values/horodatage.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/saisie_clavier.h"

// The production screens against the real backend and its cloturerProduction: p1 (physical, active,
// selling price 180) holding 50 at A (the default location) at a PRP of 100; s1 a service, x1 inactive.
class TestProductions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void creation();
    void liste();
    void clotureEtAnalyse();
    void depensesLiees();
    void analyse_data();
    void analyse();
    void nonCloturee();

private:
    // Takes ownership of the screen it is given and destroys the one before it.
    void ouvrir(QWidget* ecran);
    void saisir(const QString& champ, const QString& texte);
    QString texte(const char* nom);
    bool visible(const char* nom);
    void
    articleEnCache(const QString& id, const QString& type, const QString& statut, double prix, double prp);
    void ecrireProduction(const QString& id, Carte champs);

    // Created once for the whole run; init() asks it for a new boutique before each test, and
    // cleanup() ends that one.
    std::unique_ptr<FixtureOperationsStock> m_f;
    // Shared with the container through the override of appRouterProvider, so the tests see the
    // navigation that the screens trigger.
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<QWidget> m_ecran;
};

void TestProductions::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestProductions::init()
{
    // The pages are plain labels, since the tests read only the router's location and depth.
    // "nouvelle" would also fit :productionId, so its own route is listed ahead of the one with
    // the parameter.
    std::vector<Route> routes{
        Route{QStringLiteral("/productions"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("liste")); }},
        Route{QStringLiteral("/productions/nouvelle"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("nouvelle")); }},
        Route{QStringLiteral("/productions/:productionId"), [](const EtatNavigation& e) {
                  return new QLabel(QStringLiteral("detail ") + e.parametre(QStringLiteral("productionId")));
              }}};
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/productions"));
    m_routeur->demarrer();
    // Puts the creation page on top of the list, giving a depth of 2, the position a user would be
    // in when creating a run. creation() relies on it.
    m_routeur->push(QStringLiteral("/productions/nouvelle"));
    std::vector<Surcharge> surcharges;
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    // Must come before articleEnCache(), which writes to the fixture's database under the current
    // boutique's id. The router has to be in the overrides by now, as they are handed over here.
    m_f->nouvelleBoutique(std::move(surcharges));
    // Selling price 180 and cached cost price 150, the two figures behind the expected analysis
    // results. s1 and x1 are there to be refused: one is a service, the other inactive.
    articleEnCache(QStringLiteral("p1"), QStringLiteral("physique"), QStringLiteral("actif"), 180, 150);
    articleEnCache(QStringLiteral("s1"), QStringLiteral("service"), QStringLiteral("actif"), 10, 0);
    articleEnCache(QStringLiteral("x1"), QStringLiteral("physique"), QStringLiteral("inactif"), 10, 0);
    // The server's cost price is 100, not the 150 of the cache. analyse() closes nothing and still
    // compares with 150, so the analysis screen reads the cached article.
    m_f->ecrire(QStringLiteral("articles/p1"), {{QStringLiteral("nom"), "Savon"},
                                                {QStringLiteral("type"), "physique"},
                                                {QStringLiteral("config_achat"), Carte{{"prp_enc", 100}}}});
    // The 50 units already in stock are the base for the closing test, which adds 50 and expects
    // 100.
    m_f->ecrire(QStringLiteral("stocks/p1"), {{QStringLiteral("qte_totale"), 50},
                                              {QStringLiteral("qte_disponible"), 50},
                                              {QStringLiteral("par_emplacement"), Carte{{"A", 50}}}});
    // Only A is marked as default, which lets clotureEtAnalyse() check that the closing dialog
    // selects it unprompted.
    for (const char* e : {"A", "B"})
        m_f->ecrire(QStringLiteral("emplacements/") + QString::fromLatin1(e),
                    {{QStringLiteral("site"), "S"},
                     {QStringLiteral("warehouse"), "W"},
                     {QStringLiteral("location_num"), e},
                     {QStringLiteral("est_defaut"), QString::fromLatin1(e) == QLatin1String("A")},
                     {QStringLiteral("statut"), "actif"}});
}

void TestProductions::cleanup()
{
    // The screen was built on the fixture's container, so it is destroyed before the fixture ends
    // the test; the router, which the container shares, is released last.
    m_ecran.reset();
    m_f->terminer();
    m_routeur.reset();
}

void TestProductions::articleEnCache(
    const QString& id, const QString& type, const QString& statut, double prix, double prp)
{
    ArticlesTableCompanion a;
    a.id = id;
    a.boutiqueId = m_f->boutique();
    a.type = type;
    a.ref = id;
    // p1 gets a real name so that a screen showing "Savon" proves the lookup worked; the others
    // are named by their id in capitals, such as "S1".
    a.nom = id == QLatin1String("p1") ? QStringLiteral("Savon") : id.toUpper();
    a.categorieId = QString();
    a.statut = statut;
    a.codeBarre = std::optional<QString>();
    a.configStockJson = std::optional<QString>();
    a.prixVenteHt = prix;
    a.tvaActive = false;
    a.tva = 0;
    a.visibleExterne = false;
    // The cost price is kept as JSON text: 150 becomes {"prp_enc": 150}.
    a.configAchatJson = std::optional<QString>(QStringLiteral("{\"prp_enc\": %1}").arg(prp));
    attendre(m_f->db().articlesDao().upsertArticle(a));
}

void TestProductions::ecrireProduction(const QString& id, Carte champs)
{
    m_f->ecrire(QStringLiteral("productions/") + id, champs);
}

void TestProductions::ouvrir(QWidget* ecran)
{
    // Destroys the previous screen, so pointers to its widgets must not be used after this call.
    m_ecran.reset(ecran);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

void TestProductions::saisir(const QString& champ, const QString& texte)
{
    // The name must belong to an AppTextField on the current screen. The old text is cleared
    // first, so a second call replaces the entry instead of adding to it.
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    saisirTexte(saisie, texte);
}

QString TestProductions::texte(const char* nom)
{
    // Returns the first visible label with that name. With none visible the result is an empty
    // string, which lets QTRY_COMPARE go on polling while a screen is still loading.
    for (QLabel* l : m_ecran->findChildren<QLabel*>(QString::fromLatin1(nom)))
        if (l->isVisible())
            return l->text();
    return QString();
}

bool TestProductions::visible(const char* nom)
{
    // A name may be shared by several widgets, or by one that exists but is hidden, so the test is
    // whether at least one of them can be seen.
    for (QWidget* w : m_ecran->findChildren<QWidget*>(QString::fromLatin1(nom)))
        if (w->isVisible())
            return true;
    return false;
}

// Validation, only active physical articles offered, then the document with its fields in order.
void TestProductions::creation()
{
    ouvrir(new CreateProductionScreen(m_f->conteneur()));
    // The form is not there at once, so the button is waited for before its fields are looked up.
    QTRY_VERIFY(visible("lancerProduction"));
    auto* article = m_ecran->findChild<SearchSelectField*>(QStringLiteral("champArticle"));
    QCOMPARE(article->itemsProposes().size(), 1);
    QCOMPARE(article->itemsProposes()[0].id, QStringLiteral("p1"));
    auto* lancer = m_ecran->findChild<BoutonApp*>(QStringLiteral("lancerProduction"));
    // Spaces alone count as no reference. The reference is checked before the article: both are
    // missing here, but only the first error is shown.
    saisir(QStringLiteral("champReference"), QStringLiteral("   "));
    lancer->click();
    QTRY_COMPARE(texte("erreur"), QStringLiteral("La référence est obligatoire."));
    saisir(QStringLiteral("champReference"), QStringLiteral("  Lot 3 "));
    lancer->click();
    QTRY_COMPARE(texte("erreur"), QStringLiteral("Sélectionnez un article."));
    // Emits the field's own signal instead of working its list, so the choice reaches the screen
    // as if the user had picked p1.
    emit article->idChoisi(QStringLiteral("p1"));
    // "2,5" is not accepted as a planned quantity, yet it doesn't stop the creation: the document
    // is written with a null quantity, as checked below.
    saisir(QStringLiteral("champQuantitePrevue"), QStringLiteral("2,5"));
    saisir(QStringLiteral("champNotes"), QStringLiteral("   "));
    lancer->click();

    // "/productions/nouvelle" has the same prefix, so it is ruled out explicitly; otherwise the
    // wait would end before the run is created.
    QTRY_VERIFY(m_routeur->emplacement().startsWith(QStringLiteral("/productions/")) &&
                m_routeur->emplacement() != QLatin1String("/productions/nouvelle"));
    // Still 2, as after init(): the new run's page took the place of the form, so going back leads
    // to the list and not to a filled-in form.
    QCOMPARE(m_routeur->profondeur(), 2);
    // Split on "/", the path "/productions/ID" gives an empty part, "productions" and then the id,
    // which is section 2.
    const QString id = m_routeur->emplacement().section(QLatin1Char('/'), 2);
    const Carte doc = m_f->lireServeur(QStringLiteral("productions/") + id);
    // In the written order; the server's times (date_debut, modif_timestamp) come as transforms.
    QStringList cles = doc.cles();
    cles.removeAll(QStringLiteral("date_debut"));
    cles.removeAll(QStringLiteral("modif_timestamp"));
    QCOMPARE(cles, (QStringList{"reference", "article_id", "quantite_prevue", "quantite_produite", "statut",
                                "prix_revient_calcule_enc", "total_depenses_enc", "date_fin",
                                "mouvement_stock_id", "notes", "appareil_id", "auteur_id"}));
    // Stored without the spaces typed around it.
    QCOMPARE(doc.valeur("reference"), Valeur("Lot 3"));
    // Both keys are in the list compared above, so these values are stored as null and not left
    // out. Notes made of spaces alone become null too.
    QCOMPARE(doc.valeur("quantite_prevue"), Valeur());
    QCOMPARE(doc.valeur("notes"), Valeur());
    QCOMPARE(doc.valeur("statut"), Valeur("en_cours"));
    QCOMPARE(doc.valeur("total_depenses_enc"), Valeur(0));
    QVERIFY(doc.valeur("date_debut").estHorodatage());
    QCOMPARE(doc.valeur("auteur_id"), Valeur(m_f->env().uid()));

    // A document without statut or total reads with their defaults.
    const AppProduction lue = AppProduction::depuisFirestore(QStringLiteral("r"), Carte{});
    QVERIFY(lue.estEnCours());
    QCOMPARE(lue.totalDepensesEnc.versReel(), 0.0);
}

void TestProductions::liste()
{
    ouvrir(new ProductionsListScreen(m_f->conteneur()));
    // The empty state is checked before the runs are written, and the same open screen must then
    // pick them up.
    QTRY_COMPARE(texte("aucuneProduction"), QStringLiteral("Aucune production."));
    const auto date = [](int annee) {
        return Horodatage::depuisQDateTime(QDateTime(QDate(annee, 1, 1), QTime(12, 0)));
    };
    // Written out of order on purpose: 2001, undated, 2024, 2010. The list must show 2024, 2010,
    // 2001 and then the undated one.
    ecrireProduction(QStringLiteral("r1"), {{"reference", "Ancienne"},
                                            {"statut", "terminee"},
                                            {"date_debut", date(2001)},
                                            {"quantite_prevue", 40},
                                            {"quantite_produite", 50}});
    ecrireProduction(QStringLiteral("r2"), {{"reference", "Sans date"}, {"statut", "annulee"}});
    // Has no statut, and so must show as "En cours".
    ecrireProduction(QStringLiteral("r3"),
                     {{"reference", "Récente"}, {"date_debut", date(2024)}, {"quantite_prevue", 40}});
    ecrireProduction(QStringLiteral("r4"),
                     {{"reference", "Autre"}, {"statut", "suspendue"}, {"date_debut", date(2010)}});
    // The four cards come from separate writes, so the order is read only once they are all there.
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("carteProduction")).size(), 4);
    QStringList ordre;
    // Joins each card into one line, "reference|status|quantity", plus "|analyse" when the link is
    // there. The quantity label is missing from cards without a quantity, hence the null test
    // before its text is read.
    for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("carteProduction")))
        ordre << c->findChild<QLabel*>(QStringLiteral("referenceProduction"))->text() + QLatin1Char('|') +
                     c->findChild<QLabel*>(QStringLiteral("pastilleStatut"))->text() + QLatin1Char('|') +
                     (c->findChild<QLabel*>(QStringLiteral("quantiteProduction"))
                          ? c->findChild<QLabel*>(QStringLiteral("quantiteProduction"))->text()
                          : QString()) +
                     (c->findChild<QWidget*>(QStringLiteral("voirAnalyse")) ? QStringLiteral("|analyse")
                                                                            : QString());
    // A finished run shows the 50 produced, not the 40 planned, and it alone has the analysis
    // link. The unknown status "suspendue" is shown as written.
    QCOMPARE(ordre, (QStringList{"Récente|En cours|Prévu : 40", "Autre|suspendue|",
                                 "Ancienne|Terminée|Produit : 50|analyse", "Sans date|Annulée|"}));
    QCOMPARE(ProductionsListScreen::couleurStatut(QStringLiteral("suspendue")), QRgb(0xFFF2B705));
    QCOMPARE(ProductionsListScreen::couleurStatut(QStringLiteral("annulee")), QRgb(0xFFDC2626));

    // The rights change while the list is open, so the screen must react by itself, without being
    // reopened.
    m_f->devenirEmploye(Carte{{QStringLiteral("gerer_productions"), false}});
    QTRY_COMPARE(texte("accesRestreint"), QStringLiteral("— Accès restreint —"));
}

// Expenses of 6000 and 4000 linked to the run; closed with 50 units into A from the detail.
void TestProductions::clotureEtAnalyse()
{
    // The stored total is 0 while the linked expenses add up to 10000. The detail screen must show
    // 10000, so it adds up the expenses and doesn't rely on this field.
    ecrireProduction(QStringLiteral("r1"), {{"reference", "Lot 3"},
                                            {"article_id", "p1"},
                                            {"quantite_prevue", 40},
                                            {"statut", "en_cours"},
                                            {"total_depenses_enc", 0}});
    // An expense belongs to a run through the pair document_lie_type and document_lie_id.
    for (const auto& [id, montant] : {std::pair("c1", 6000), std::pair("c2", 4000)})
        m_f->ecrire(QStringLiteral("charges/") + QString::fromLatin1(id),
                    {{"libelle", QString::fromLatin1(id)},
                     {"montant_enc", montant},
                     {"mode_paiement", "liquide_caisse"},
                     {"document_lie_type", "production"},
                     {"document_lie_id", "r1"}});
    ouvrir(new ProductionDetailScreen(m_f->conteneur(), QStringLiteral("r1")));
    QTRY_COMPARE(texte("articleProduction"), QStringLiteral("Article : Savon"));
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total : 10000"));
    QCOMPARE(texte("quantitePrevue"), QStringLiteral("Quantité prévue : 40"));
    QVERIFY(!visible("voirAnalyse"));

    const auto ouvrirCloture = [this] {
        m_ecran->findChild<BoutonApp*>(QStringLiteral("cloturerProduction"))->click();
        DialogueClotureProduction* d = nullptr;
        // QTRY_VERIFY leaves the enclosing function with a bare return, which a lambda returning a
        // pointer doesn't allow. The inner lambda takes that return; if no dialog was found, d
        // stays null and the QVERIFY after the call stops the test.
        [&] { QTRY_VERIFY((d = m_ecran->findChild<DialogueClotureProduction*>()) && d->isVisible()); }();
        return d;
    };
    DialogueClotureProduction* dialogue = ouvrirCloture();
    QVERIFY(dialogue);
    // Polled, because the locations have to load before the default one can be selected.
    QTRY_COMPARE(dialogue->emplacementId(), QStringLiteral("A"));
    // A quantity of 0 is refused with a message and the dialog stays open, so the same dialog is
    // used again with 50.
    dialogue->findChild<AppTextField*>(QStringLiteral("champQuantiteProduite"))
        ->saisie()
        ->setText(QStringLiteral("0"));
    dialogue->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurCloture"))->text(),
             QStringLiteral("Quantité et emplacement requis."));
    QVERIFY(dialogue->isVisible());
    dialogue->findChild<AppTextField*>(QStringLiteral("champQuantiteProduite"))
        ->saisie()
        ->setText(QStringLiteral("50"));
    dialogue->findChild<BoutonApp*>(QStringLiteral("valider"))->click();

    // The closing runs on the backend, so it gets 10 seconds, longer than the usual QTRY wait.
    QTRY_COMPARE_WITH_TIMEOUT(texte("quantiteProduite"), QStringLiteral("Quantité produite : 50"), 10000);
    // 10000 of expenses ÷ 50 units produced = 200.00. Dividing by the 40 planned would give
    // 250.00, so this also proves which quantity is used.
    QTRY_COMPARE(texte("prixRevientCalcule"), QStringLiteral("Prix de revient calculé : 200.00"));
    QTRY_VERIFY(visible("voirAnalyse"));
    // Once closed, the run can neither be closed a second time nor be given more expenses, which
    // would no longer match its cost.
    QVERIFY(!visible("cloturerProduction"));
    QVERIFY(!visible("associerDepense"));
    // The 50 units in stock from init() plus the 50 produced.
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/p1")).valeur("qte_totale"), Valeur(100));

    ouvrir(new ProductionAnalyseScreen(m_f->conteneur(), QStringLiteral("r1")));
    QTRY_VERIFY(visible("marge"));
    QVERIFY(texte("dateCloture").startsWith(QStringLiteral("Clôturée le ")));
    // The expenses come on their own stream, after the production.
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total dépenses : 10000"));
    QCOMPARE(texte("prixUnitaire"), QStringLiteral("200.00 / unité"));
    QCOMPARE(texte("detailCalcul"), QStringLiteral("(10000 ÷ 50)"));
    QCOMPARE(texte("prpActuelValeur"), QStringLiteral("150.00"));
    QCOMPARE(texte("coutProductionValeur"), QStringLiteral("200.00"));
    // 200.00 for this run less the cached 150.00 leaves 50.00 more per unit.
    QCOMPARE(
        texte("comparaison"),
        QStringLiteral("Cette production est 50.00 plus chère par unité que le PRP actuel de l'article."));
    // Selling price 180 − cost 200 = −20. A negative margin is written in red, which the style
    // sheet check below confirms.
    QCOMPARE(texte("marge"), QStringLiteral("Marge : -20.00"));
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("marge"))
                ->styleSheet()
                .contains(QStringLiteral("#dc2626")));
    QCOMPARE(texte("modeDepense"), QStringLiteral("Liquide de caisse"));
    capturerEcran(m_ecran.get(), QStringLiteral("production_analyse"));
}

// Linking offers only the expenses linked to nothing, and writes the link alone; a new expense is created
// linked to the run.
void TestProductions::depensesLiees()
{
    // "zz" is in neither the cache nor the server data, so the screen has no name to show for it.
    ecrireProduction(QStringLiteral("r1"),
                     {{"reference", "Lot 3"}, {"article_id", "zz"}, {"statut", "en_cours"}});
    // Linked to nothing, so it is the one expense on offer. The map is kept in a variable so that
    // its fields can be compared after the link is written.
    const Carte libre{{"libelle", "Huile"},
                      {"montant_enc", 2500},
                      {"categorie", "cat1"},
                      {"frequence", "ponctuelle"},
                      {"mode_paiement", "virement_bancaire"},
                      {"notes", "fût"},
                      {"date_debut", Horodatage::depuisQDateTime(QDateTime(QDate(2025, 3, 5), QTime(8, 0)))}};
    m_f->ecrire(QStringLiteral("charges/libre"), libre);
    // Linked to a reception, and the next one to another run, r2: neither may be offered, whatever
    // kind of document holds it.
    m_f->ecrire(QStringLiteral("charges/reception"), {{"libelle", "Fret"},
                                                      {"montant_enc", 100},
                                                      {"document_lie_type", "reception"},
                                                      {"document_lie_id", "x"}});
    m_f->ecrire(QStringLiteral("charges/autreRun"), {{"libelle", "Gaz"},
                                                     {"montant_enc", 100},
                                                     {"document_lie_type", "production"},
                                                     {"document_lie_id", "r2"}});
    ouvrir(new ProductionDetailScreen(m_f->conteneur(), QStringLiteral("r1")));
    // An article missing from the cache is named by its id.
    QTRY_COMPARE(texte("articleProduction"), QStringLiteral("Article : zz"));
    QTRY_COMPARE(texte("aucuneDepense"), QStringLiteral("Aucune dépense associée."));

    // By the keyboard: the focused choice and the current row are taken with Enter.
    const auto associer = [this](const char* choix) {
        cliquer(m_ecran.get(), QStringLiteral("associerDepense"));
        DialogueAssocierDepense* d = nullptr;
        // A failure here leaves only this lambda, not the test; the caller's own wait for the next
        // dialog then fails in turn.
        QTRY_VERIFY((d = m_ecran->findChild<DialogueAssocierDepense*>()) && d->isVisible());
        QWidget* bouton = d->findChild<QWidget*>(QString::fromLatin1(choix));
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Return);
    };
    associer("choixExistante");
    DialogueLierDepense* liste = nullptr;
    QTRY_VERIFY((liste = m_ecran->findChild<DialogueLierDepense*>()) && liste->isVisible());
    // One entry out of three expenses. Its text holds the label and the amount on two lines.
    QCOMPARE(liste->liste()->count(), 1);
    QCOMPARE(liste->liste()->item(0)->text(), QStringLiteral("Huile\n2500"));
    liste->liste()->setFocus();
    liste->liste()->setCurrentRow(0);
    QTest::keyClick(liste->liste(), Qt::Key_Return);
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total : 2500"));
    // The server is polled as well, since the total on screen doesn't prove that the write has
    // arrived there.
    QTRY_COMPARE(m_f->lireServeur(QStringLiteral("charges/libre")).valeur("document_lie_id"), Valeur("r1"));
    const Carte liee = m_f->lireServeur(QStringLiteral("charges/libre"));
    QCOMPARE(liee.valeur("document_lie_type"), Valeur("production"));
    // Fields outside the link must keep their values; a write that replaced the whole document
    // would lose them.
    for (const char* cle :
         {"libelle", "montant_enc", "categorie", "frequence", "mode_paiement", "notes", "date_debut"})
        QCOMPARE(liee.valeur(QString::fromLatin1(cle)), libre.valeur(QString::fromLatin1(cle)));
    // The expense was written without an auteur_id, so the id of the signed-in user comes from the
    // linking.
    QCOMPARE(liee.valeur("auteur_id"), Valeur(m_f->env().uid()));

    associer("choixNouvelle");
    DialogueNouvelleDepense* nouvelle = nullptr;
    QTRY_VERIFY((nouvelle = m_ecran->findChild<DialogueNouvelleDepense*>()) && nouvelle->isVisible());
    QCOMPARE(nouvelle->windowTitle(), QStringLiteral("Nouvelle dépense de production"));
    nouvelle->findChild<AppTextField*>(QStringLiteral("champLibelle"))->definirTexte(QStringLiteral("Cire"));
    nouvelle->findChild<AppTextField*>(QStringLiteral("champMontant"))->definirTexte(QStringLiteral("1500"));
    // Label and amount are filled in but no category is chosen, so the dialog refuses and stays
    // open for the second attempt.
    nouvelle->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    QCOMPARE(nouvelle->findChild<QLabel*>(QStringLiteral("erreurDepense"))->text(),
             QStringLiteral("Renseignez libellé, montant et catégorie valides."));
    m_f->ecrire(QStringLiteral("categories_charges/cat1"), {{"nom", "Matières"}});
    emit nouvelle->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
        ->idChoisi(QStringLiteral("cat1"));
    nouvelle->findChild<AppTextField*>(QStringLiteral("champNotes"))->definirTexte(QStringLiteral("  bio "));
    nouvelle->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    // 2500 from the linked expense plus 1500 from the new one. Both must then have a row of their
    // own.
    QTRY_COMPARE(texte("totalDepenses"), QStringLiteral("Total : 4000"));
    QCOMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("ligneDepense")).size(), 2);
}

// With a cost price of 150 and a selling price of 180, the comparison is cost − 150 and the margin
// 180 − cost.
void TestProductions::analyse_data()
{
    QTest::addColumn<Valeur>("cout");
    QTest::addColumn<QString>("comparaison");
    QTest::addColumn<QString>("marge");
    QTest::addColumn<bool>("rouge");
    // The wording follows the exact difference, not the rounded one: 0.004 prints as 0.00 but
    // still reads "plus chère". The margin of 29.996 rounds to 30.00.
    QTest::newRow("un peu plus chère")
        << Valeur(150.004) << QStringLiteral("est 0.00 plus chère") << "Marge : 30.00" << false;
    QTest::newRow("un peu moins chère")
        << Valeur(149.996) << QStringLiteral("est 0.00 moins chère") << "Marge : 30.00" << false;
    QTest::newRow("au même coût") << Valeur(150) << QStringLiteral("est au même coût") << "Marge : 30.00"
                                  << false;
    // A margin of exactly 0 is not red; the red case, −20.00, is in clotureEtAnalyse().
    QTest::newRow("prix de vente égal au coût")
        << Valeur(180) << QStringLiteral("est 30.00 plus chère") << "Marge : 0.00" << false;
    // A missing cost counts as 0, giving 150.00 less than the cost price and a margin of the full
    // 180.00.
    QTest::newRow("sans prix de revient")
        << Valeur() << QStringLiteral("est 150.00 moins chère") << "Marge : 180.00" << false;
}

void TestProductions::analyse()
{
    QFETCH(Valeur, cout);
    QFETCH(QString, comparaison);
    QFETCH(QString, marge);
    QFETCH(bool, rouge);
    // The stored total is 7 but no expense document exists, so the screen must still say that none
    // was found.
    ecrireProduction(QStringLiteral("r1"), {{"reference", "Lot 3"},
                                            {"article_id", "p1"},
                                            {"statut", "terminee"},
                                            {"quantite_produite", 50},
                                            {"prix_revient_calcule_enc", cout},
                                            {"total_depenses_enc", 7}});
    ouvrir(new ProductionAnalyseScreen(m_f->conteneur(), QStringLiteral("r1")));
    QTRY_VERIFY(visible("comparaison"));
    // The rows hold only part of the sentence, so the full text is printed when it doesn't contain
    // that part.
    QVERIFY2(texte("comparaison").contains(comparaison), qPrintable(texte("comparaison")));
    QCOMPARE(texte("marge"), marge);
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("marge"))
                 ->styleSheet()
                 .contains(QStringLiteral("#dc2626")),
             rouge);
    QCOMPARE(texte("aucuneDepense"), QStringLiteral("Aucune dépense trouvée pour cette production."));

    // Without voir_prix_achat_prp: the summary and the expenses only.
    m_f->devenirEmploye(Carte{{QStringLiteral("gerer_productions"), true}});
    ouvrir(new ProductionAnalyseScreen(m_f->conteneur(), QStringLiteral("r1")));
    // The summary is waited for first: on a screen still loading, the two checks for absence would
    // pass without proving anything.
    QTRY_VERIFY(visible("referenceProduction"));
    QVERIFY(!visible("comparaison"));
    QVERIFY(!visible("marge"));
}

void TestProductions::nonCloturee()
{
    // A cancelled run gets the same message as one in progress, so the analysis depends on the run
    // being finished and not merely stopped. Both passes write the same document, r1.
    for (const char* statut : {"en_cours", "annulee"}) {
        ecrireProduction(QStringLiteral("r1"),
                         {{"reference", "Lot"}, {"article_id", "p1"}, {"statut", statut}});
        ouvrir(new ProductionAnalyseScreen(m_f->conteneur(), QStringLiteral("r1")));
        QTRY_COMPARE(
            texte("nonCloturee"),
            QStringLiteral("Cette production n'est pas encore clôturée — l'analyse n'est disponible qu'une "
                           "fois la production terminée."));
    }
    // No run r9 is ever written, so the detail screen must tell a missing document from one still
    // loading.
    ouvrir(new ProductionDetailScreen(m_f->conteneur(), QStringLiteral("r9")));
    QTRY_COMPARE(texte("introuvable"), QStringLiteral("Production introuvable."));
}

// Generates main() and runs the private slots in the order of their declaration.
QTEST_MAIN(TestProductions)
#include "test_productions.moc"
