/*
 * Checks how a stock exit is split between lots and how the exit screen lets the user adjust,
 * confirm and send that split. The tests of the split call the repository directly; the others
 * open the screen through shared helpers that choose an article, type a quantity and press the
 * main button. What is sent is captured by a spy on the backend function, and the effects are read
 * back from the server. The screen tests have an order to respect: documents and settings are
 * written before the screen opens, and a confirmation answer is prepared before the button that
 * asks for it is pressed.
 */
#include <memory>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/screens/stock/create_sortie_stock_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "fixture_operations_stock.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Midnight in the local time zone. Stored dates and expected payloads both go through this
// function, so they agree whatever zone the test runs in.
Horodatage jour(int annee, int mois, int j)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(annee, mois, j), QTime(0, 0)));
}

// A lot without an expiry has no date_exp key at all, rather than a null one.
Carte lot(const char* numero, int qte, const char* emplacement, std::optional<Horodatage> peremption)
{
    Carte c{{QStringLiteral("num_lot"), numero}, {QStringLiteral("qte"), qte}};
    if (peremption)
        c.inserer(QStringLiteral("date_exp"), *peremption);
    c.inserer(QStringLiteral("emplacement_id"), emplacement);
    return c;
}

// L1 3 (1 March 2025, A), L2 5 (10 January 2025, A), L3 4 (no date, B), par_emplacement {A: 10, B: 4}.
Carte troisLots()
{
    // The locations hold 14 units but the lots only 12. A has 10 against 3 + 5 in lots, which
    // leaves 2 units without a lot, while B's 4 are all in L3. Several expected values below
    // depend on that gap.
    return {{QStringLiteral("qte_totale"), 14},
            {QStringLiteral("qte_disponible"), 14},
            {QStringLiteral("par_emplacement"), Carte{{QStringLiteral("A"), 10}, {QStringLiteral("B"), 4}}},
            {QStringLiteral("lots"),
             Liste{lot("L1", 3, "A", jour(2025, 3, 1)), lot("L2", 5, "A", jour(2025, 1, 10)),
                   lot("L3", 4, "B", std::nullopt)}}};
}

// Turns each share into lot:location:quantity, with a dash when there is no lot, so that a whole
// split, order included, can be compared in one check.
QStringList parts(const QList<AppRepartitionLot>& liste)
{
    QStringList textes;
    for (const AppRepartitionLot& p : liste)
        textes << p.numLot.value_or(QStringLiteral("-")) + QLatin1Char(':') + p.emplacementId +
                      QLatin1Char(':') + p.quantite.texte();
    return textes;
}
} // namespace

// The lot shares of an exit and the stock exit screen, against the real backend and cache.
class TestSortieStockScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void partsDisponibles();
    void suggestion_data();
    void suggestion();
    void unSeulLot_data();
    void unSeulLot();
    void sansStock();
    void troisLotsSuggeres();
    void manuelEtAuDelaDuStock();
    void dernierChargementSeulement();
    void effetsEtHorsLigne();
    void reponsePerdue();
    void accesRestreint();

private:
    void ouvrir();
    void choisirArticle(const QString& id);
    void saisir(const QString& champ, const QString& texte);
    void confirmer();
    QString texte(const QString& nom);
    QStringList textes(const QString& nom);
    QList<QLineEdit*> saisiesLignes();
    VenteRepository& ventes() { return *m_f->conteneur().lire(venteRepositoryProvider); }

    std::unique_ptr<FixtureOperationsStock> m_f;
    std::unique_ptr<CreateSortieStockScreen> m_ecran;
};

void TestSortieStockScreen::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

// a1 gets the three lots; vide is left without any stock document on purpose. a2 has none either,
// so the tests that use it write their own.
void TestSortieStockScreen::init()
{
    m_f->nouvelleBoutique();
    m_f->article(QStringLiteral("a1"), QStringLiteral("Savon"));
    m_f->article(QStringLiteral("a2"), QStringLiteral("Riz"), QStringLiteral("physique"),
                 QStringLiteral("778"));
    m_f->article(QStringLiteral("vide"), QStringLiteral("Sans stock"));
    m_f->ecrire(QStringLiteral("stocks/a1"), troisLots());
}

void TestSortieStockScreen::cleanup()
{
    // The screen was built on the fixture's container, so it has to be destroyed before the shop
    // is ended.
    m_ecran.reset();
    m_f->terminer();
}

void TestSortieStockScreen::ouvrir()
{
    m_ecran = std::make_unique<CreateSortieStockScreen>(m_f->conteneur());
    m_ecran->resize(1366, 768);
    m_ecran->show();
    // Access is settled after the screen is shown, so the wait ends on either outcome: the form or
    // the restricted message. Both widgets must already exist by then, as only their visibility is
    // polled.
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("champArticle"))->isVisible() ||
                m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->isVisible());
}

// Emits the field's signal directly, which skips the search and the list and hands the screen the
// id as if it had been picked.
void TestSortieStockScreen::choisirArticle(const QString& id)
{
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champArticle"))->idChoisi(id);
}

// The field is emptied first so that the new text replaces the old instead of joining it. That
// clearing is itself a change the screen sees, which the emptied row of unSeulLot() relies on.
void TestSortieStockScreen::saisir(const QString& champ, const QString& valeur)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    saisirTexte(saisie, valeur);
}

// Only presses the button. When the form is valid a confirmation follows, so the caller prepares
// its answer beforehand or handles the dialog itself.
void TestSortieStockScreen::confirmer()
{
    QTest::mouseClick(m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal")), Qt::LeftButton);
}

// Gives an empty string when no such label is visible, so it can be polled before the label
// appears.
QString TestSortieStockScreen::texte(const QString& nom)
{
    const QStringList t = textes(nom);
    return t.isEmpty() ? QString() : t.front();
}

// Hidden labels are skipped, because a widget that stays in the tree with an old text must not
// count as shown.
QStringList TestSortieStockScreen::textes(const QString& nom)
{
    QStringList liste;
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            liste << l->text();
    return liste;
}

// A row's field counts only while its parent widget has a name. Visibility is not required: a
// single lot has a row even though its block is hidden.
QList<QLineEdit*> TestSortieStockScreen::saisiesLignes()
{
    QList<QLineEdit*> saisies;
    for (AppTextField* c : m_ecran->findChildren<AppTextField*>(QStringLiteral("champPrelever")))
        if (!c->objectName().isEmpty() && c->parentWidget() && !c->parentWidget()->objectName().isEmpty())
            saisies << c->saisie();
    return saisies;
}

void TestSortieStockScreen::partsDisponibles()
{
    // The last entry is worked out rather than stored: 10 at A less 3 + 5 in its lots leaves 2. B
    // leaves 4 - 4 = 0 and gets no entry.
    QCOMPARE(parts(attendre(ventes().listerLotsDisponibles(QStringLiteral("a1"), m_f->boutique()))),
             (QStringList{"L1:A:3", "L2:A:5", "L3:B:4", "-:A:2"}));
    QVERIFY(attendre(ventes().listerLotsDisponibles(QStringLiteral("vide"), m_f->boutique())).isEmpty());
}

void TestSortieStockScreen::suggestion_data()
{
    QTest::addColumn<bool>("avecLots");
    QTest::addColumn<int>("quantite");
    QTest::addColumn<QString>("strategie");
    QTest::addColumn<QStringList>("attendu");
    // Earliest expiry first: all 5 of L2, due in January, then 1 of L1, due in March.
    QTest::newRow("fefo") << true << 6 << "fefo" << QStringList{"L2:A:5", "L1:A:1"};
    // The last lot goes first: 4 of L3, then 2 of L2. The units without a lot are last in the
    // list, yet they are not taken ahead of the lots.
    QTest::newRow("lifo") << true << 6 << "lifo" << QStringList{"L3:B:4", "L2:A:2"};
    // The stored order is followed whatever the expiry: 3 of L1, then 3 of L2.
    QTest::newRow("fifo") << true << 6 << "fifo" << QStringList{"L1:A:3", "L2:A:3"};
    // The repository still proposes a split for the manual strategy, the same as for fifo; leaving
    // the fields empty is up to the screen.
    QTest::newRow("manuel") << true << 6 << "manuel" << QStringList{"L1:A:3", "L2:A:3"};
    // 5 + 3 + 4 + 2 = 14: the lot without an expiry follows the dated ones, and the units without
    // a lot close the split.
    QTest::newRow("tout le stock") << true << 14 << "fefo"
                                   << QStringList{"L2:A:5", "L1:A:3", "L3:B:4", "-:A:2"};
    // One unit more than the stock gives no split at all rather than a partial one.
    QTest::newRow("au-delà du stock") << true << 15 << "fefo" << QStringList{};
    // With no lots the locations are drained in turn: 10 from A, then 2 from B.
    QTest::newRow("sans lots") << false << 12 << "fefo" << QStringList{"-:A:10", "-:B:2"};
}

void TestSortieStockScreen::suggestion()
{
    QFETCH(bool, avecLots);
    QFETCH(int, quantite);
    QFETCH(QString, strategie);
    QFETCH(QStringList, attendu);
    if (!avecLots)
        m_f->ecrire(QStringLiteral("stocks/a1"),
                    {{QStringLiteral("par_emplacement"),
                      Carte{{QStringLiteral("A"), 10}, {QStringLiteral("B"), 4}}}});
    QCOMPARE(parts(attendre(ventes().suggererRepartition(QStringLiteral("a1"), m_f->boutique(),
                                                         Nombre(quantite), strategie))),
             attendu);
    // Without a stock document the split is empty under each strategy, not an error.
    QVERIFY(
        attendre(ventes().suggererRepartition(QStringLiteral("vide"), m_f->boutique(), Nombre(1), strategie))
            .isEmpty());
}

void TestSortieStockScreen::unSeulLot_data()
{
    QTest::addColumn<QString>("quantite");
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("erreur"); // empty: sent
    QTest::newRow("dans le lot") << "4"
                                 << "4"
                                 << "";
    // The row is capped at the lot's 10 units, so it can no longer match the 15 asked for and the
    // form is refused.
    QTest::newRow("au-delà du lot")
        << "15"
        << "10"
        << "La répartition entre lots (10) ne correspond pas à la quantité demandée (15).";
    // Emptying the quantity puts the row back to the full lot, 10, but the quantity itself is then
    // missing and is reported first.
    QTest::newRow("vidée") << ""
                           << "10"
                           << "Saisissez une quantité valide.";
    // The single row is written without decimals, so a decimal quantity no longer matches its split.
    QTest::newRow("décimale arrondie dans la ligne")
        << "2.5"
        << "3"
        << "La répartition entre lots (3) ne correspond pas à la quantité demandée (3).";
}

void TestSortieStockScreen::unSeulLot()
{
    QFETCH(QString, quantite);
    QFETCH(QString, ligne);
    QFETCH(QString, erreur);
    m_f->ecrire(QStringLiteral("stocks/a2"),
                {{QStringLiteral("qte_totale"), 10},
                 {QStringLiteral("par_emplacement"), Carte{{QStringLiteral("A"), 10}}},
                 {QStringLiteral("lots"), Liste{lot("L1", 10, "A", std::nullopt)}}});
    // The spy is set before the screen opens, so an empty list at the end proves that nothing was
    // sent.
    const auto recus = m_f->espionner(QStringLiteral("enregistrerSortieStock"));
    ouvrir();
    choisirArticle(QStringLiteral("a2"));
    QTRY_COMPARE(saisiesLignes().size(), 1);
    // A first quantity is typed and then replaced, to check that the row follows later changes and
    // not just the first one.
    saisir(QStringLiteral("champQuantite"), QStringLiteral("7"));
    saisir(QStringLiteral("champQuantite"), quantite);
    QCOMPARE(saisiesLignes().front()->text(), ligne);
    // With one lot there is nothing to share out, so the split block stays hidden while its row is
    // still filled in and checked.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("blocRepartition"))->isVisible());
    prevoirReponseConfirmation(true);
    confirmer();
    if (!erreur.isEmpty()) {
        QTRY_COMPARE(texte(QStringLiteral("erreur")), erreur);
        QVERIFY(recus->isEmpty());
        return;
    }
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Sortie de stock enregistrée avec succès."));
    QTRY_COMPARE(recus->size(), 1);
    const Liste& repartition = recus->front().carte().valeur(QStringLiteral("repartition")).liste();
    QCOMPARE(repartition.size(), size_t(1));
    // The quantity is expected as a number equal to the one typed, and not as the text of the
    // field.
    QCOMPARE(repartition[0][QStringLiteral("quantite")], lireNombrePoint(quantite)->versValeur());
}

void TestSortieStockScreen::sansStock()
{
    ouvrir();
    choisirArticle(QStringLiteral("vide"));
    QTRY_COMPARE(texte(QStringLiteral("erreur")), QStringLiteral("Aucun stock disponible pour cet article."));
    saisir(QStringLiteral("champQuantite"), QStringLiteral("3"));
    // No answer is prepared, as the form has to be refused before any confirmation. The new
    // message replaces the one shown when the article was loaded.
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("erreur")),
                 QStringLiteral("Sélectionnez un article pour charger les lots disponibles."));
}

// Quantity first, then the article: the suggested split under "fefo", then edited by hand and sent.
void TestSortieStockScreen::troisLotsSuggeres()
{
    const auto recus = m_f->espionner(QStringLiteral("enregistrerSortieStock"));
    ouvrir();
    saisir(QStringLiteral("champQuantite"), QStringLiteral("6"));
    choisirArticle(QStringLiteral("a1"));
    QTRY_COMPARE(texte(QStringLiteral("titreRepartition")), QStringLiteral("Répartition suggérée"));
    // The split itself takes L2 first, but the lines appear in the order of the stored lots: L1
    // with 1, then L2 with 5.
    QTRY_COMPARE(textes(QStringLiteral("ligneSuggeree")),
                 (QStringList{QStringLiteral("L1 — 1 unité(s) (péremption 1/3/2025)"),
                              QStringLiteral("L2 — 5 unité(s) (péremption 10/1/2025)")}));
    m_ecran->findChild<QCheckBox*>(QStringLiteral("caseModifierRepartition"))->click();
    QTRY_COMPARE(texte(QStringLiteral("titreRepartition")),
                 QStringLiteral("Répartition entre lots (suggérée, modifiable)"));
    QVERIFY(!m_ecran->findChild<QCheckBox*>(QStringLiteral("caseModifierRepartition"))->isVisible());
    // Editing opens a row for each available share, including L3 and the units without a lot,
    // which the suggestion had left at nothing. Shares without an expiry show no date.
    QTRY_COMPARE(textes(QStringLiteral("disponibleLot")),
                 (QStringList{QStringLiteral("Disponible : 3 • péremption 1/3/2025"),
                              QStringLiteral("Disponible : 5 • péremption 10/1/2025"),
                              QStringLiteral("Disponible : 4"), QStringLiteral("Disponible : 2")}));
    QCOMPARE(texte(QStringLiteral("totalReparti")), QStringLiteral("Total réparti : 6"));
    // 1 + 5 becomes 0.5 + 5 + 0.5 (lot-less), which still adds up to 6.
    QList<QLineEdit*> lignes = saisiesLignes();
    QCOMPARE(lignes.size(), 4);
    // Row 0 is L1 and must be cleared of its 1 first; row 3 holds the units without a lot and
    // starts out empty.
    lignes[0]->clear();
    saisirTexte(lignes[0], QStringLiteral("0.5"));
    saisirTexte(lignes[3], QStringLiteral("0.5"));
    QCOMPARE(texte(QStringLiteral("totalReparti")), QStringLiteral("Total réparti : 6"));
    m_ecran->findChild<QRadioButton*>(QStringLiteral("motif_peremption"))->click();

    confirmer();
    QDialog* dialogue = nullptr;
    // The dialog is handled by hand here to check its wording. The click on the main button has
    // already returned while the dialog is open, so it can be polled from the test.
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"))) &&
                dialogue->isVisible());
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Confirmer la sortie de stock ?"));
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("messageConfirmation"))->text(),
             QStringLiteral(
                 "Cette action est irréversible : le stock sera définitivement diminué, sans possibilité "
                 "d'annulation."));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmer")), Qt::LeftButton);
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Sortie de stock enregistrée avec succès."));

    const auto entree = [](const char* emplacement, Valeur numLot, Valeur quantite, Valeur date) {
        return Valeur(Carte{{QStringLiteral("emplacement_id"), emplacement},
                            {QStringLiteral("num_lot"), numLot},
                            {QStringLiteral("quantite"), quantite},
                            {QStringLiteral("date_expiration"), date}});
    };
    // The untouched L3 row is not sent at all. Expiry dates travel as milliseconds, empty notes as
    // null, and the units without a lot with a null lot number and date.
    const Carte attendu{
        {QStringLiteral("boutiqueId"), m_f->boutique()},
        {QStringLiteral("articleId"), "a1"},
        {QStringLiteral("motif"), "peremption"},
        {QStringLiteral("notes"), nullptr},
        {QStringLiteral("appareilId"), "0f1e2d3c-4b5a-4697-8877-665544332211"},
        {QStringLiteral("repartition"),
         Liste{entree("A", Valeur("L1"), Valeur(0.5), Valeur(jour(2025, 3, 1).millisecondes())),
               entree("A", Valeur("L2"), Valeur(5), Valeur(jour(2025, 1, 10).millisecondes())),
               entree("A", Valeur(), Valeur(0.5), Valeur())}}};
    QCOMPARE(recus->size(), 1);
    // Both maps are printed on failure, since a plain comparison would not show which key differs.
    QVERIFY2(recus->front() == Valeur(attendu),
             qPrintable(texteComplet(recus->front()) + QStringLiteral("\n") + texteComplet(Valeur(attendu))));
    // Success resets the form: the reason goes back to its default and the rows disappear.
    QVERIFY(m_ecran->findChild<QRadioButton*>(QStringLiteral("motif_casse"))->isChecked());
    QVERIFY(saisiesLignes().isEmpty());
}

void TestSortieStockScreen::manuelEtAuDelaDuStock()
{
    BaseDocuments& d = m_f->env().kit().documents();
    // The strategy belongs to the shop's document, so it is changed before the screen opens.
    attendre(d.mettreAJour(
        d.document(QStringLiteral("boutiques/") + m_f->boutique()),
        Carte{{QStringLiteral("config_stock_sortie"), Carte{{QStringLiteral("strategie"), "manuel"}}}}));
    ouvrir();
    saisir(QStringLiteral("champQuantite"), QStringLiteral("6"));
    choisirArticle(QStringLiteral("a1"));
    QTRY_COMPARE(saisiesLignes().size(), 4);
    QCOMPARE(texte(QStringLiteral("titreRepartition")),
             QStringLiteral("Répartition entre lots (à saisir manuellement)"));
    // Under the manual strategy the rows are there without ticking any box, but nothing is filled
    // in although a quantity was typed first.
    for (QLineEdit* l : saisiesLignes())
        QCOMPARE(l->text(), QString());
    QCOMPARE(texte(QStringLiteral("totalReparti")), QStringLiteral("Total réparti : 0"));
    // 20 is more than the 14 in stock. Recalculating must keep the four empty rows, so the refusal
    // reports a total of 0 against 20.
    saisir(QStringLiteral("champQuantite"), QStringLiteral("20"));
    QTest::mouseClick(m_ecran->findChild<SecondaryButton*>(QStringLiteral("boutonRecalculer")),
                      Qt::LeftButton);
    QTRY_COMPARE(saisiesLignes().size(), 4);
    confirmer();
    QTRY_COMPARE(
        texte(QStringLiteral("erreur")),
        QStringLiteral("La répartition entre lots (0) ne correspond pas à la quantité demandée (20)."));
}

// A then B before A's lots arrive: the rows are B's.
void TestSortieStockScreen::dernierChargementSeulement()
{
    m_f->ecrire(QStringLiteral("stocks/a2"),
                {{QStringLiteral("par_emplacement"), Carte{{QStringLiteral("Z"), 7}}}});
    ouvrir();
    // Both choices are made without returning to the event loop, so the second is in place before
    // the first can be answered. A late answer for a1 would bring four rows instead of one.
    choisirArticle(QStringLiteral("a1"));
    choisirArticle(QStringLiteral("a2"));
    QTRY_COMPARE(saisiesLignes().size(), 1);
    // No quantity has been typed, so the single row shows the whole 7 available.
    QCOMPARE(saisiesLignes().front()->text(), QStringLiteral("7"));
}

void TestSortieStockScreen::effetsEtHorsLigne()
{
    ouvrir();
    saisir(QStringLiteral("champQuantite"), QStringLiteral("6"));
    choisirArticle(QStringLiteral("a1"));
    QTRY_COMPARE(textes(QStringLiteral("ligneSuggeree")).size(), 2);
    saisir(QStringLiteral("champNotes"), QStringLiteral(" cartons mouillés "));
    // The answer has to be prepared before the button is pressed.
    prevoirReponseConfirmation(true);
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Sortie de stock enregistrée avec succès."));
    const Carte stock = m_f->lireServeur(QStringLiteral("stocks/a1"));
    // 14 - 6 = 8. The 6 units were 5 of L2 and 1 of L1, both at A, so A falls from 10 to 4 and B
    // stays as it was.
    QCOMPARE(stock.valeur(QStringLiteral("qte_totale")), Valeur(8));
    QCOMPARE(stock.valeur(QStringLiteral("par_emplacement")),
             Valeur(Carte{{QStringLiteral("A"), 4}, {QStringLiteral("B"), 4}}));
    const Liste& lots = stock.valeur(QStringLiteral("lots")).liste();
    // L1 keeps 3 - 1 = 2. L2 is used up but stays in the list at 0, so the positions of the lots
    // do not shift.
    QCOMPARE(lots[0][QStringLiteral("qte")], Valeur(2));
    QCOMPARE(lots[1][QStringLiteral("qte")], Valeur(0));
    // Read through another client and from the server, so the screen's own cache cannot stand in
    // for a write that never got there.
    BaseDocuments& d = m_f->env().autreClient().documents();
    const auto mouvements = attendre(d.lire(
        RequeteCloud(d.collection(m_f->chemin(QStringLiteral("mouvements_stock")))), SourceLecture::Serveur));
    // One movement for each lot touched, not one for the whole exit.
    QCOMPARE(mouvements.documents.size(), size_t(2));
    for (const InstantaneDocument& m : mouvements.documents) {
        QCOMPARE(m.donnees().valeur(QStringLiteral("type")), Valeur("casse"));
        QCOMPARE(m.donnees().valeur(QStringLiteral("motif")), Valeur("casse"));
        // The spaces typed around the note are trimmed before it is sent.
        QCOMPARE(m.donnees().valeur(QStringLiteral("notes")), Valeur("cartons mouillés"));
    }

    // Offline: the same form is queued with the map an online call sends.
    const auto recus = m_f->espionner(QStringLiteral("enregistrerSortieStock"));
    const auto remplir = [&] {
        saisir(QStringLiteral("champQuantite"), QStringLiteral("2"));
        choisirArticle(QStringLiteral("a1"));
    };
    // The earlier exit emptied L2, so the 2 units still in L1 cover this one and a single line is
    // expected.
    remplir();
    QTRY_COMPARE(textes(QStringLiteral("ligneSuggeree")).size(), 1);
    prevoirReponseConfirmation(true);
    confirmer();
    QTRY_COMPARE(recus->size(), 1);
    // The answer handled: the form is reset before it is filled again.
    QTRY_VERIFY(
        m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->saisie()->text().isEmpty());
    // The connection is cut only after the online answer has been handled, then the same values
    // are entered again so that the two payloads can be compared.
    m_f->env().definirEnLigne(m_f->conteneur(), false);
    remplir();
    QTRY_COMPARE(textes(QStringLiteral("ligneSuggeree")).size(), 1);
    prevoirReponseConfirmation(true);
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("succes")),
                 QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."));
    const auto file =
        attendre(m_f->db().operationsEnAttenteDao().listerEnAttenteFifo(m_f->boutique(), m_f->env().uid()));
    QCOMPARE(file.size(), 1);
    QCOMPARE(file[0].type, TypeOperationEnAttente::sortieStock);
    // The queued text is parsed before comparing, so the order of keys in the JSON does not
    // matter. Equality shows that a replay will send the same map as the online call did.
    QCOMPARE(depuisJsonTexte(file[0].payloadJson.toUtf8()), recus->front());
}

void TestSortieStockScreen::reponsePerdue()
{
    // The proxy stands between the client and the backend and is local to the test, so it stays
    // alive through both submissions.
    ProxyCoupure proxy(m_f->env().backend().options().urlBackend);
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    // The requests reach the backend but two answers are dropped, which leaves the client unable
    // to tell whether the exit was applied.
    proxy.perdreReponses("enregistrerSortieStock", 2);
    ouvrir();
    saisir(QStringLiteral("champQuantite"), QStringLiteral("6"));
    choisirArticle(QStringLiteral("a1"));
    QTRY_COMPARE(textes(QStringLiteral("ligneSuggeree")).size(), 2);
    prevoirReponseConfirmation(true);
    confirmer();
    // The wait is longer than the QTRY default of five seconds, as the failure only surfaces once
    // the network calls have given up.
    QTRY_VERIFY_WITH_TIMEOUT(!texte(QStringLiteral("erreur")).isEmpty(), 20000);
    QVERIFY2(texte(QStringLiteral("erreur"))
                 .endsWith(QStringLiteral(
                     " Vérifiez le stock avant de relancer : l'opération a peut-être déjà été appliquée.")),
             qPrintable(texte(QStringLiteral("erreur"))));
    // The form is still filled after the error, so the same exit can be confirmed again; that
    // takes a newly prepared answer.
    prevoirReponseConfirmation(true);
    confirmer();
    QTRY_COMPARE_WITH_TIMEOUT(texte(QStringLiteral("succes")),
                              QStringLiteral("Sortie de stock enregistrée avec succès."), 20000);
    // 14 - 6 = 8 and not 2: the exit was submitted twice but must be applied once. The two
    // movements below, one for each lot, prove the same.
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("qte_totale")), Valeur(8));
    QCOMPARE(m_f->compter(QStringLiteral("mouvements_stock")), 2);
}

void TestSortieStockScreen::accesRestreint()
{
    // The right is set to false before the screen opens, so ouvrir() ends its wait on the
    // restricted message instead of the form.
    m_f->devenirEmploye(Carte{{QStringLiteral("enregistrer_sortie_stock"), false}});
    ouvrir();
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))));
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("champArticle"))->isVisible());
    // The title bar still shows its title when access is refused.
    QCOMPARE(texte(QStringLiteral("titreBarre")), QStringLiteral("Sortie rapide de stock"));
}

QTEST_MAIN(TestSortieStockScreen)
#include "test_sortie_stock_screen.moc"
