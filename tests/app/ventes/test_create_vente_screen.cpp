/*
 * Tests the screen that creates a sale: cart lines and stock refusals, discounts, the split of a
 * quantity between lots, prefilling from other documents, VAT and access rights. One till
 * environment serves the whole run. Each test calls base to prepare an account with a known
 * catalogue, writes extra settings or stock, and only then opens the screen, so that the first
 * load sees them. Actions go through ajouter and quantite, which return once background tasks have
 * finished. Results are read back from visible labels, line cards, the error box and the message
 * bar.
 */
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/models/agenda/app_rdv.h"
#include "app/data/models/ventes/app_bon_commande_client.h"
#include "app/data/models/ventes/app_devis.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/screens/stock/create_entree_rapide_screen.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/values/horodatage.h"
#include "tests/app/ventes/environnement_caisse.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
// Composite articles carry their components as JSON text. The menu needs 2 Maïs, which base leaves
// without stock, so it is refused. The formule needs 2 Riz, exactly what base puts in stock, so it
// can be added.
const QString composantsMenu = QStringLiteral(R"([{"article_id":"mais","quantite":2}])");
const QString composantsFormule = QStringLiteral(R"([{"article_id":"riz","quantite":2}])");

// Builds a line in the stored form that quotes and customer orders share here. The line discount
// is fixed at 0, so a line's subtotal is simply quantity times price.
Carte ligneDevis(
    const QString& id, const QString& nom, const QString& type, int qte, int prix, double taux = 0)
{
    return Carte{{"article_id", id}, {"nom_article", nom},    {"ref_article", "R-" + id},
                 {"qte", qte},       {"prix_unitaire", prix}, {"remise_ligne", 0},
                 {"type", type},     {"taux_tva", taux}};
}

// Goes through depuisFirestore, so the quote is parsed from stored fields instead of being filled
// in by hand. By default it has no VAT and is priced in "ht".
AppDevis devis(const QString& client, const Liste& lignes, bool avecTva = false, const QString& mode = "ht")
{
    return AppDevis::depuisFirestore("d1", Carte{{"client_id", client},
                                                 {"lignes", lignes},
                                                 {"avec_tva", avecTva},
                                                 {"mode_prix", mode},
                                                 {"statut", "accepte"}});
}

// Location E3 holds 8 units, of which lot L12 has 1 and lot L13 has 5. The remaining 2 belong to
// no lot, and the split tests count on that. Only L12 has an expiry date, which puts it first in
// the suggestion.
Carte lotsLait()
{
    // Noon keeps the expiry day away from midnight, so it is displayed as 5/3/2026.
    const Horodatage mars = Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    return Carte{
        {"lots", Liste{Carte{{"num_lot", "L12"}, {"emplacement_id", "E3"}, {"qte", 1}, {"date_exp", mars}},
                       Carte{{"num_lot", "L13"}, {"emplacement_id", "E3"}, {"qte", 5}}}},
        {"par_emplacement", Carte{{"E3", 8}}},
        {"qte_disponible", 8}};
}
} // namespace

// The till's cart over the real backend and cache, driven as a cashier would.
class TestCreateVenteScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chargement();
    void lectureEnEchec();
    void lignesDuPanier();
    void entreeDeStockPourArticleSansStock();
    void remiseEtSousTotal();
    void repartitionSuggereeEtManuelle();
    void strategieManuelle();
    void preremplissageRendezVous_data();
    void preremplissageRendezVous();
    void preremplissageDevis();
    void devisSansClientEtBonDeCommande();
    void devisAvecTvaBoutiqueSansTva();
    void permissions_data();
    void permissions();
    void tauxHorsPlage();

private:
    void base(AppTypeCompte type = AppTypeCompte::proprietaire, std::optional<Carte> droits = std::nullopt);
    // Asked of m_caisse on each call rather than stored, since a test can open the screen more
    // than once.
    CreateVenteScreen* ecran() { return m_caisse->ecran(); }
    QStringList textes(const QString& nom, QWidget* dans = nullptr);
    QList<QWidget*> cartes();
    void ajouter(const QString& id);
    void quantite(int ligne, const QString& texte);
    QString erreur();
    QString message();

    // Built once in initTestCase and kept for the whole run. What belongs to a single test is set
    // up by base and released by liberer.
    std::unique_ptr<EnvironnementCaisse> m_caisse;
};

void TestCreateVenteScreen::initTestCase()
{
    AppTheme::appliquer();
    m_caisse = std::make_unique<EnvironnementCaisse>();
}

// Left empty because each test calls base itself: permissions passes its own account type and
// rights, and the stock entry test prepares two accounts in turn.
void TestCreateVenteScreen::init() {}

// Also runs after a failed test and after each data row, so the next call to base starts from a
// released environment.
void TestCreateVenteScreen::cleanup()
{
    m_caisse->liberer();
}

// Prepares the account, then the common catalogue. Riz has 2 units and Lait 8, while Sel and Maïs
// get no stock document, so adding them is refused. Coupe is a service and needs no stock. Tests
// that want other articles or settings add them after this call and before opening the screen.
void TestCreateVenteScreen::base(AppTypeCompte type, std::optional<Carte> droits)
{
    m_caisse->preparer(type, std::move(droits));
    // This is the client selected when nothing else chooses one, as chargement checks.
    m_caisse->client("divers", "Client Divers", true);
    m_caisse->client("awa", "Awa");
    m_caisse->article("riz", "Riz", "physique", 1000);
    m_caisse->article("sel", "Sel", "physique", 200);
    m_caisse->article("mais", "Maïs", "physique", 300);
    m_caisse->article("lait", "Lait", "physique", 700);
    m_caisse->article("coupe", "Coupe", "service", 1000);
    m_caisse->article("menu", "Menu", "combinaison", 2500, composantsMenu);
    m_caisse->article("formule", "Formule", "combinaison", 3000, composantsFormule);
    // An inactive service, there to show that prefilling from an appointment or a quote leaves it
    // out.
    m_caisse->article("ancien", "Ancien", "service", 500, std::nullopt, std::nullopt, "inactif");
    m_caisse->stock("riz",
                    Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 2}}}, {"qte_disponible", 2}});
    m_caisse->stock("lait", lotsLait());
}

// With dans, the search stays inside one widget, usually a line card; without it, the whole screen
// is searched. Hidden labels are skipped, so an empty list means that nothing of that name is on
// view.
QStringList TestCreateVenteScreen::textes(const QString& nom, QWidget* dans)
{
    QStringList t;
    for (QLabel* l : (dans ? dans : static_cast<QWidget*>(ecran()))->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

// Hidden cards are left out, so that an index here matches the line's position in the cart. Tests
// fetch the card again after changing a quantity or ticking the manual box, instead of relying on
// a pointer taken before.
QList<QWidget*> TestCreateVenteScreen::cartes()
{
    QList<QWidget*> visibles;
    for (QWidget* w : ecran()->findChildren<QWidget*>(QStringLiteral("carteLigne")))
        if (w->isVisible())
            visibles << w;
    return visibles;
}

// Emits the selection signal directly, which skips the drop-down list but runs the same slots as a
// choice made there. The stock check is asynchronous, so the tasks must finish before the cart or
// the error box is read.
void TestCreateVenteScreen::ajouter(const QString& id)
{
    emit ecran()->findChild<SearchSelectField*>(QStringLiteral("choixArticle"))->idChoisi(id);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    QCoreApplication::processEvents();
}

// Typing alone does not apply a quantity; the button does. The line index starts at 0 and must
// exist, because at() does not accept one out of range.
void TestCreateVenteScreen::quantite(int ligne, const QString& texte)
{
    QWidget* carte = cartes().at(ligne);
    carte->findChild<AppTextField*>(QStringLiteral("champQte"))->saisie()->setText(texte);
    QTest::mouseClick(carte->findChild<SecondaryButton*>(QStringLiteral("majQuantite")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    QCoreApplication::processEvents();
}

// Returns an empty string both when the error box does not exist and when it is hidden, so
// isEmpty() means that no error is on view.
QString TestCreateVenteScreen::erreur()
{
    auto* boite = ecran()->findChild<QWidget*>(QStringLiteral("boiteErreur"));
    return boite && boite->isVisible() ? ecran()->findChild<QLabel*>(QStringLiteral("texteErreur"))->text()
                                       : QString();
}

// The message bar is looked up from the window that hosts the router, not from the sale screen.
QString TestCreateVenteScreen::message()
{
    auto* barre = m_caisse->routeur().hote()->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->texte() : QString();
}

void TestCreateVenteScreen::chargement()
{
    base();
    // The price mode read from this setting must reach the screen: "ttc" here, where a shop
    // without the setting gets "ht".
    m_caisse->reglage("config_tva", Carte{{"tva_active", true}, {"mode_prix", "ttc"}, {"taux_defaut", 18}});
    QVERIFY(m_caisse->ouvrir());
    QCOMPARE(ecran()->clientSelectionneId(), QStringLiteral("divers"));
    QCOMPARE(ecran()->modePrix(), QStringLiteral("ttc"));
    QCOMPARE(textes("panierVide"), QStringList{"Aucun article ajouté."});
    // An empty cart still shows its totals, at zero. Hidden totals mean that they could not be
    // computed, as in tauxHorsPlage.
    QVERIFY(ecran()->findChild<QWidget*>("resumeTotaux")->isVisible());
    QCOMPARE(ecran()->totaux()->totalTtc, Nombre(0));
    QVERIFY(erreur().isEmpty());
    QCOMPARE(ecran()->findChild<SearchSelectField*>("choixArticle")->texteAffiche(),
             QStringLiteral("Rechercher..."));
}

void TestCreateVenteScreen::lectureEnEchec()
{
    base();
    // A plain string is stored where the screen expects a table, which makes the load fail.
    m_caisse->reglage("config_caisse", "pas une table");
    QVERIFY(m_caisse->ouvrir({}, false));
    QTRY_COMPARE(textes("erreurChargement").size(), 1);
    QVERIFY(textes("erreurChargement").front().startsWith("Erreur : "));
    // The progress indicator may have been removed or merely hidden; either way it must not stay
    // beside the error.
    QVERIFY(!ecran()->findChild<QWidget*>("indicateurChargement") ||
            !ecran()->findChild<QWidget*>("indicateurChargement")->isVisible());
}

void TestCreateVenteScreen::lignesDuPanier()
{
    base();
    QVERIFY(m_caisse->ouvrir());
    // Adding the same article twice gives two lines of 1, not one line of 2.
    ajouter("riz");
    ajouter("riz");
    QCOMPARE(cartes().size(), 2);
    QVERIFY(erreur().isEmpty());

    // Only 2 units of Riz exist, so 3 is refused and the field goes back to the last accepted
    // quantity, 1.
    quantite(0, "3");
    QCOMPARE(erreur(), QStringLiteral("Stock insuffisant pour 3 unité(s) de \"Riz\"."));
    QCOMPARE(cartes().at(0)->findChild<AppTextField*>("champQte")->texte(), QStringLiteral("1"));
    // Text that is not a number must not remove the line.
    quantite(0, "abc");
    QCOMPARE(ecran()->nombreLignes(), 2);

    // A refused article adds no line, but it brings up the button for entering stock.
    ajouter("sel");
    QCOMPARE(erreur(), QStringLiteral("Aucun stock disponible pour \"Sel\"."));
    QCOMPARE(ecran()->nombreLignes(), 2);
    QVERIFY(ecran()->findChild<QWidget*>("entrerStock")->isVisible());

    ajouter("menu");
    QCOMPARE(erreur(), QStringLiteral(
                           "Stock insuffisant pour composer \"Menu\" — Maïs (demandé : 2, disponible : 0)."));
    QCOMPARE(ecran()->nombreLignes(), 2);

    // The 2 Riz needed match the 2 in stock, so the line is accepted even with two Riz lines in
    // the cart. The successful addition also clears the error left by the menu.
    ajouter("formule");
    QCOMPARE(ecran()->nombreLignes(), 3);
    QVERIFY(erreur().isEmpty());
    QCOMPARE(textes("badgeLigne", cartes().at(2)), QStringList{"Combinaison"});
    QCOMPARE(textes("composantLigne", cartes().at(2)), QStringList{"• Riz : 2 unité(s)"});

    ajouter("coupe");
    QCOMPARE(textes("badgeLigne", cartes().at(3)), QStringList{"Service"});
    // Deletes the first of the two Riz lines; the other one stays and the order of the rest is
    // unchanged.
    QTest::mouseClick(cartes().at(0)->findChild<QToolButton*>("supprimerLigne"), Qt::LeftButton);
    QTRY_COMPARE(cartes().size(), 3);
    QCOMPARE(textes("nomLigne"), (QStringList{"Riz", "Formule", "Coupe"}));
}

// The article found without stock gets its stock entry in a dialog, then is added again; only for those
// who may record one.
void TestCreateVenteScreen::entreeDeStockPourArticleSansStock()
{
    base();
    m_caisse->documentServeur("articles/sel", Carte{{"nom", "Sel"}, {"type", "physique"}});
    // The dialog needs an active location to receive the stock. It is written to the local
    // database of the same shop before the screen opens.
    EmplacementsTableCompanion e;
    e.id = QStringLiteral("e1");
    e.boutiqueId = m_caisse->boutique();
    e.site = QStringLiteral("S");
    e.warehouse = QStringLiteral("W");
    e.locationNum = QStringLiteral("e1");
    e.estDefaut = false;
    e.statut = QStringLiteral("actif");
    attendre(m_caisse->sync().database(m_caisse->conteneur())->emplacementsDao().upsertEmplacement(e));
    QVERIFY(m_caisse->ouvrir());
    ajouter("sel");
    auto* bouton = ecran()->findChild<SecondaryButton*>("entrerStock");
    QVERIFY(bouton->isVisible());
    capturerEcran(m_caisse->routeur().hote()->window(), "vente_article_sans_stock");

    // Closed without an entry: the article is tried again, still without stock.
    QTest::mouseClick(bouton, Qt::LeftButton);
    // A QPointer becomes null when the dialog is destroyed, which lets the test wait for its end
    // further down without touching a dead object.
    QPointer<QDialog> dialogue = ecran()->findChild<QDialog*>("dialogueEntreeStock");
    QVERIFY(dialogue);
    QCOMPARE(dialogue->size(), QSize(500, 600));
    dialogue->reject();
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    QCOMPARE(erreur(), QStringLiteral("Aucun stock disponible pour \"Sel\"."));
    QCOMPARE(ecran()->nombreLignes(), 0);

    QTest::mouseClick(bouton, Qt::LeftButton);
    dialogue = ecran()->findChild<QDialog*>("dialogueEntreeStock");
    QVERIFY(dialogue);
    // The dialog contains the full quick stock entry screen, which loads by itself, so its
    // quantity field has to be awaited. The article is already chosen there.
    auto* entree = dialogue->findChild<CreateEntreeRapideScreen*>();
    QTRY_VERIFY(entree->findChild<AppTextField*>("champQuantite") &&
                entree->findChild<AppTextField*>("champQuantite")->isVisible());
    QCOMPARE(entree->findChild<SearchSelectField*>("champArticle")->texteAffiche(), QStringLiteral("Sel"));
    capturerEcran(dialogue, "vente_dialogue_entree_stock");
    entree->findChild<AppTextField*>("champQuantite")->saisie()->setText("4");
    emit entree->findChild<SearchSelectField*>("champEmplacement")->idChoisi("e1");
    QTest::mouseClick(entree->findChild<PrimaryButton*>("boutonPrincipal"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialogue, 10000);
    // Closing after a saved entry tries the article again. With 4 units in stock it now passes,
    // but the addition finishes later than the dialog, hence the second wait.
    QTRY_COMPARE_WITH_TIMEOUT(ecran()->nombreLignes(), 1, 10000);
    QCOMPARE(textes("nomLigne"), QStringList{"Sel"});
    QVERIFY(erreur().isEmpty());
    QVERIFY(!bouton->isVisible());
    m_caisse->liberer();

    // This employee may sell but has no other right. The same refusal appears, this time without
    // the button.
    base(AppTypeCompte::employe, Carte{{"caisse", Carte{{"creer_vente", true}}}});
    QVERIFY(m_caisse->ouvrir());
    ajouter("sel");
    QCOMPARE(erreur(), QStringLiteral("Aucun stock disponible pour \"Sel\"."));
    QVERIFY(!ecran()->findChild<QWidget*>("entrerStock")->isVisible());
}

// The line discount comes off the line total, not off each unit: 2 × 1000 − 100 = 1900. The global
// discount then brings the total to 1900 − 400 = 1500. The first needs its button, while the
// second counts as soon as it is typed.
void TestCreateVenteScreen::remiseEtSousTotal()
{
    base();
    QVERIFY(m_caisse->ouvrir());
    ajouter("coupe");
    quantite(0, "2");
    QCOMPARE(textes("sousTotalLigne"), QStringList{"Sous-total : 2000.00"});
    cartes().at(0)->findChild<AppTextField*>("champRemiseLigne")->saisie()->setText("100");
    QTest::mouseClick(cartes().at(0)->findChild<SecondaryButton*>("appliquerPrixRemise"), Qt::LeftButton);
    QTRY_COMPARE(textes("sousTotalLigne"), QStringList{"Sous-total : 1900.00"});
    ecran()->findChild<AppTextField*>("champRemiseGlobale")->saisie()->setText("400");
    QCOMPARE(ecran()->totaux()->totalTtc, Nombre(1500));
}

void TestCreateVenteScreen::repartitionSuggereeEtManuelle()
{
    base();
    m_caisse->article("pain", "Pain", "physique", 100);
    // Stock is given by location only, without lots or qte_disponible. The article can still be
    // added, and with no lot to choose from its card has no lot section.
    m_caisse->stock("pain", Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 5}}}});
    QVERIFY(m_caisse->ouvrir());
    ajouter("pain");
    QVERIFY(!cartes().at(0)->findChild<QWidget*>("sectionLots"));

    ajouter("lait");
    QCOMPARE(erreur(), QString());
    QCOMPARE(cartes().size(), 2);
    QWidget* lait = cartes().at(1);
    QCOMPARE(textes("titreRepartition", lait), QStringList{"Répartition suggérée"});
    // The dated lot L12 is used before the undated L13, so a quantity of 1 comes entirely from it.
    QCOMPARE(textes("partSuggeree", lait), QStringList{"L12 — 1 unité(s) (péremption 5/3/2026)"});

    // 7 units exhaust L12 (1) and L13 (5), and the last one comes from the stock without a lot.
    quantite(1, "7");
    QCOMPARE(
        textes("partSuggeree", cartes().at(1)),
        (QStringList{"L12 — 1 unité(s) (péremption 5/3/2026)", "L13 — 5 unité(s)", "Sans lot — 1 unité(s)"}));
    // Ticking the box turns the suggestion into editable fields that start from the suggested
    // values. The card is fetched again below before its fields are read.
    cartes().at(1)->findChild<QCheckBox*>("caseManuelle")->setChecked(true);
    QTRY_COMPARE(textes("titreRepartition", cartes().at(1)),
                 QStringList{"Répartition entre lots (suggérée, modifiable)"});
    lait = cartes().at(1);
    QStringList saisies;
    for (AppTextField* f : lait->findChildren<AppTextField*>("champPrelever"))
        saisies << f->texte();
    // Each row keyed by lot and location: L12_E3, L13_E3 and the lot-less sans_lot_E3.
    QCOMPARE(saisies, (QStringList{"1", "5", "1"}));
    // These are the quantities in stock, not those taken: the row without a lot offers 8 − 1 − 5 =
    // 2.
    QCOMPARE(textes("disponibleLot", lait),
             (QStringList{"Disponible : 1 • péremption 5/3/2026", "Disponible : 5", "Disponible : 2"}));
    QCOMPARE(textes("totalReparti", lait), QStringList{"Total réparti : 7 / 7"});
    // The typed total follows at once: 1 + 2 + 1 = 4 out of 7.
    lait->findChildren<AppTextField*>("champPrelever").at(1)->saisie()->setText("2");
    QCOMPARE(textes("totalReparti", lait), QStringList{"Total réparti : 4 / 7"});

    // A quantity change under fefo drops what was typed and shows the new suggestion.
    quantite(1, "2");
    QCOMPARE(textes("titreRepartition", cartes().at(1)), QStringList{"Répartition suggérée"});
    QCOMPARE(textes("partSuggeree", cartes().at(1)),
             (QStringList{"L12 — 1 unité(s) (péremption 5/3/2026)", "L13 — 1 unité(s)"}));
    QVERIFY(cartes().at(1)->findChildren<AppTextField*>("champPrelever").isEmpty());
}

void TestCreateVenteScreen::strategieManuelle()
{
    base();
    // With this strategy there is no suggestion: the fields are there from the start, and empty.
    m_caisse->reglage("config_stock_sortie", Carte{{"strategie", "manuel"}});
    m_caisse->article("pain", "Pain", "physique", 100);
    m_caisse->stock("pain", Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 5}}}});
    QVERIFY(m_caisse->ouvrir());
    ajouter("pain");
    QVERIFY(!cartes().at(0)->findChild<QWidget*>("sectionLots"));
    ajouter("lait");
    QWidget* lait = cartes().at(1);
    QCOMPARE(textes("titreRepartition", lait), QStringList{"Répartition entre lots (à saisir manuellement)"});
    const QList<AppTextField*> champs = lait->findChildren<AppTextField*>("champPrelever");
    QCOMPARE(champs.size(), 3);
    for (AppTextField* f : champs)
        QVERIFY(f->texte().isEmpty());
    QLabel* total = lait->findChild<QLabel*>("totalReparti");
    QCOMPARE(total->text(), QStringLiteral("Total réparti : 0 / 1"));
    // The total is in the error colour while it differs from the line's quantity, as with 0 / 1,
    // and loses it at 1 / 1. The colour is compared in the #AARRGGBB form that the style sheet
    // contains.
    QVERIFY(total->styleSheet().contains(QColor(CouleursApp::erreur).name(QColor::HexArgb)));
    champs.at(0)->saisie()->setText("1");
    QCOMPARE(total->text(), QStringLiteral("Total réparti : 1 / 1"));
    QVERIFY(!total->styleSheet().contains(QColor(CouleursApp::erreur).name(QColor::HexArgb)));
    // Under "manuel" the typed rows stay through a quantity change.
    quantite(1, "2");
    QCOMPARE(cartes().at(1)->findChildren<AppTextField*>("champPrelever").at(0)->texte(),
             QStringLiteral("1"));
    QCOMPARE(textes("totalReparti", cartes().at(1)), QStringList{"Total réparti : 1 / 2"});
    QTest::mouseClick(cartes().at(0)->findChild<QToolButton*>("supprimerLigne"), Qt::LeftButton);
    QTRY_COMPARE(cartes().size(), 1);
    auto* zone = ecran()->findChild<QScrollArea*>("colonneVente");
    // Scrolls to the bottom so that the capture shows the end of the column, where the lot split
    // and totals would otherwise lie out of view.
    zone->verticalScrollBar()->setValue(zone->verticalScrollBar()->maximum());
    QVERIFY(ecran()->findChild<QWidget*>("resumeTotaux")->isVisible());
    capturerEcran(m_caisse->routeur().hote()->window(), "vente_repartition_lots");
}

void TestCreateVenteScreen::preremplissageRendezVous_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("client");
    QTest::newRow("service actif") << "coupe" << QStringList{"Coupe"} << "awa";
    // An inactive service gives no line, and the appointment's client "awa" is not taken over
    // either, so the default client stays. The message appears in both cases.
    QTest::newRow("service inactif") << "ancien" << QStringList{} << "divers";
}

void TestCreateVenteScreen::preremplissageRendezVous()
{
    QFETCH(QString, service);
    QFETCH(QStringList, lignes);
    QFETCH(QString, client);
    base();
    const AppRdv rdv = AppRdv::depuisFirestore(
        "r1", Carte{{"service_id", service}, {"client_id", "awa"}, {"date_heure", qint64(1767225600000)}},
        m_caisse->conteneur().lire(horlogeProvider)->maintenantDateTime());
    QVERIFY(m_caisse->ouvrir(rdv));
    QCOMPARE(textes("nomLigne"), lignes);
    QCOMPARE(ecran()->clientSelectionneId(), client);
    QCOMPARE(message(), QStringLiteral("Panier pré-rempli depuis le rendez-vous."));
}

void TestCreateVenteScreen::preremplissageDevis()
{
    base();
    // Four outcomes in one quote. Riz keeps the quote's name and its price of 950, not the
    // catalogue's 1000. The inactive Ancien is dropped without an error. The menu fails for lack
    // of Maïs and is reported. Coupe, placed after the failure, is still added, and the error
    // stays on view.
    const AppDevis d = devis("awa", Liste{ligneDevis("riz", "Riz du devis", "physique", 2, 950),
                                          ligneDevis("ancien", "Ancien", "service", 1, 500),
                                          ligneDevis("menu", "Menu", "combinaison", 1, 2500),
                                          ligneDevis("coupe", "Coupe", "service", 1, 1000)});
    QVERIFY(m_caisse->ouvrir(d));
    QCOMPARE(textes("nomLigne"), (QStringList{"Riz du devis", "Coupe"}));
    QCOMPARE(ecran()->clientSelectionneId(), QStringLiteral("awa"));
    QCOMPARE(
        erreur(),
        QStringLiteral("Impossible de convertir la combinaison \"Menu\" : Stock insuffisant pour composer "
                       "\"Menu\" — Maïs (demandé : 2, disponible : 0)."));
    QCOMPARE(message(),
             QStringLiteral("Panier pré-rempli depuis le devis. Vérifiez le stock avant de valider."));
    // 2 × 950, which confirms the price taken from the quote.
    QCOMPARE(textes("sousTotalLigne").front(), QStringLiteral("Sous-total : 1900.00"));
}

void TestCreateVenteScreen::devisSansClientEtBonDeCommande()
{
    base();
    // A quote without a client prefills nothing, not even its valid service line, and no message
    // is shown.
    QVERIFY(m_caisse->ouvrir(devis("", Liste{ligneDevis("coupe", "Coupe", "service", 1, 1000)})));
    QCOMPARE(textes("panierVide"), QStringList{"Aucun article ajouté."});
    QCOMPARE(ecran()->clientSelectionneId(), QStringLiteral("divers"));
    QVERIFY(message().isEmpty());

    // A customer order uses the same line fields as a quote, so the same helper builds it; only
    // the message text differs.
    const AppBonCommandeClient bc = AppBonCommandeClient::depuisFirestore(
        "bc1",
        Carte{{"client_id", "awa"}, {"lignes", Liste{ligneDevis("coupe", "Coupe", "service", 3, 1000)}}});
    QVERIFY(m_caisse->ouvrir(bc));
    QCOMPARE(textes("nomLigne"), QStringList{"Coupe"});
    QCOMPARE(
        message(),
        QStringLiteral("Panier pré-rempli depuis le bon de commande. Vérifiez le stock avant de valider."));
}

// The shop has no VAT setting, so the quote's "ttc" mode and its 18 % rate are ignored. The price
// of 1180 is kept as it stands: it is neither reduced to 1000 nor raised by 18 %.
void TestCreateVenteScreen::devisAvecTvaBoutiqueSansTva()
{
    base();
    QVERIFY(m_caisse->ouvrir(
        devis("awa", Liste{ligneDevis("coupe", "Coupe", "service", 1, 1180, 18)}, true, "ttc")));
    QCOMPARE(ecran()->modePrix(), QStringLiteral("ht"));
    QCOMPARE(ecran()->totaux()->totalTtc, Nombre(1180));
    QCOMPARE(ecran()->totaux()->montantTva, Nombre(0));
}

// The last three columns are the expected results: whether the screen can sell, whether discounts
// are offered and whether prices can be edited. An employee needs both the right and the shop
// setting to edit a price. The owner has no rights listed and depends on the settings alone. The
// account type travels as an int and is cast back in the test.
void TestCreateVenteScreen::permissions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Carte>("droits");
    QTest::addColumn<Carte>("caisse");
    QTest::addColumn<bool>("vend");
    QTest::addColumn<bool>("remise");
    QTest::addColumn<bool>("prix");
    const int employe = int(AppTypeCompte::employe);
    const int proprietaire = int(AppTypeCompte::proprietaire);
    const Carte vendeur{{"caisse", Carte{{"creer_vente", true}}}};
    const Carte complet{
        {"caisse", Carte{{"creer_vente", true}, {"appliquer_remise", true}, {"modifier_prix_vente", true}}}};
    const Carte prixOuverts{{"autoriser_modification_prix_vente", true}};
    QTest::newRow("sans creer_vente") << employe << Carte{{"caisse", Carte{{"appliquer_remise", true}}}}
                                      << Carte() << false << false << false;
    QTest::newRow("vendeur seul") << employe << vendeur << prixOuverts << true << false << false;
    QTest::newRow("employé complet, prix fermés") << employe << complet << Carte() << true << true << false;
    QTest::newRow("employé complet, prix ouverts")
        << employe << complet << prixOuverts << true << true << true;
    QTest::newRow("propriétaire, remises masquées")
        << proprietaire << Carte() << Carte{{"afficher_remises", false}} << true << false << false;
    QTest::newRow("propriétaire, prix ouverts")
        << proprietaire << Carte() << prixOuverts << true << true << true;
}

void TestCreateVenteScreen::permissions()
{
    QFETCH(int, type);
    QFETCH(Carte, droits);
    QFETCH(Carte, caisse);
    QFETCH(bool, vend);
    QFETCH(bool, remise);
    QFETCH(bool, prix);
    base(AppTypeCompte(type), droits);
    // An empty row leaves the setting absent instead of writing an empty table, so the defaults
    // are tested.
    if (!caisse.estVide())
        m_caisse->reglage("config_caisse", caisse);
    QVERIFY(m_caisse->ouvrir());
    QCOMPARE(m_caisse->routeur().hote()->window()->findChild<QLabel*>("titreBarre")->text(),
             QStringLiteral("Nouvelle vente"));
    // Without the right to sell there is no article field, so the test must return before ajouter,
    // which would call through a null pointer.
    if (!vend) {
        QCOMPARE(textes("accesRestreint"), QStringList{"— Accès restreint —"});
        QVERIFY(!ecran()->findChild<QWidget*>("choixArticle"));
        return;
    }
    ajouter("coupe");
    QWidget* carte = cartes().at(0);
    // Each control is withheld in its own way: the line discount field is not created, the global
    // one is hidden, and the price field stays visible but disabled. The button that applies them
    // exists as soon as one of the two rights is granted.
    QCOMPARE(carte->findChild<AppTextField*>("champRemiseLigne") != nullptr, remise);
    QCOMPARE(ecran()->findChild<AppTextField*>("champRemiseGlobale")->isVisible(), remise);
    QCOMPARE(carte->findChild<AppTextField*>("champPrix")->isEnabled(), prix);
    QCOMPARE(carte->findChild<QWidget*>("appliquerPrixRemise") != nullptr, remise || prix);
}

// A rate of 150 on one line does not remove the line from the cart, but no totals can be computed.
// totaux() is then empty, the summary is hidden and an error is shown, so code that reads the
// totals must check them first.
void TestCreateVenteScreen::tauxHorsPlage()
{
    base();
    m_caisse->reglage("config_tva", Carte{{"tva_active", true}, {"mode_prix", "ht"}, {"taux_defaut", 18}});
    QVERIFY(
        m_caisse->ouvrir(devis("awa", Liste{ligneDevis("coupe", "Coupe", "service", 1, 1000, 150)}, true)));
    QCOMPARE(textes("nomLigne"), QStringList{"Coupe"});
    QVERIFY(!ecran()->findChild<QWidget*>("resumeTotaux")->isVisible());
    QVERIFY(!erreur().isEmpty());
    QVERIFY(!ecran()->totaux());
}

// Generates main for this test program, and the moc include after it provides the slots'
// meta-object code.
QTEST_MAIN(TestCreateVenteScreen)
#include "test_create_vente_screen.moc"
