/*
 * Drives the transfer form through its named child widgets as a user would, then checks what it
 * shows, what request it sends and what ends up on the server or in the local waiting queue. One
 * fixture serves the whole run, and init seeds a new shop in it before a screen is opened. Tests
 * that record requests, cut answers or restrict rights set that up before the action concerned.
 * The small helpers choose, type and confirm, and they wait where the screen loads its data
 * asynchronously.
 */
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/screens/stock/create_transfert_intra_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"
#include "fixture_operations_stock.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/values/json_texte.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

// The intra-shop transfer screen against the real backend and cache. Article a1 is held at A (8: lot L1 of
// 3 and 5 in a lot without number), at B (4) and at X, a location not in the cache (2).
class TestTransfertIntraScreen : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises these three names: initTestCase runs once before the tests, while init
    // and cleanup surround every test function and every data row.
    void initTestCase();
    void init();
    void cleanup();

    void sourcesEtLimite();
    void quantiteRefusee_data();
    void quantiteRefusee();
    void lotEnvoye_data();
    void lotEnvoye();
    void changementsEffacent();
    void effetsEtHorsLigne();
    void reponsePerdue();
    void accesRestreint();

private:
    // Declared outside the private slots section, because Qt Test would run a slot without
    // arguments such as ouvrir or confirmer as a test.
    void ouvrir();
    void choisirArticle(const QString& id);
    void choisirSource(const QString& id);
    void choisirDestination(const QString& id);
    void saisirQuantite(const QString& texte);
    void confirmer();
    QString texte(const QString& nom);
    QStringList entrees(const QString& combo);
    // Gives null when no child has that name, and callers dereference the result at once, so it is
    // only for combos that exist as soon as the screen is built.
    QComboBox* combo(const QString& nom) { return m_ecran->findChild<QComboBox*>(nom); }

    // Declared before m_ecran so that it is destroyed after it: the screen is built on this
    // fixture's container.
    std::unique_ptr<FixtureOperationsStock> m_f;
    std::unique_ptr<CreateTransfertIntraScreen> m_ecran;
};

void TestTransfertIntraScreen::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestTransfertIntraScreen::init()
{
    // Comes first because the articles, locations and stock below belong to the current shop. A
    // data-driven test therefore starts each row from the same untouched quantities.
    m_f->nouvelleBoutique();
    m_f->article(QStringLiteral("a1"), QStringLiteral("Savon"), QStringLiteral("physique"),
                 QStringLiteral("321"));
    m_f->article(QStringLiteral("a2"), QStringLiteral("Riz"));
    m_f->emplacement(QStringLiteral("A"));
    m_f->emplacement(QStringLiteral("B"), QStringLiteral("actif"), QStringLiteral("S2"),
                     QStringLiteral("W2"));
    // C holds no stock: it can be a destination but does not appear among the sources.
    m_f->emplacement(QStringLiteral("C"), QStringLiteral("actif"), QStringLiteral("S3"),
                     QStringLiteral("W3"));
    const Horodatage mars = Horodatage::depuisQDateTime(QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    // The figures agree with each other: 8 + 4 + 2 = 14 over the locations, and the two lots at A
    // make 3 + 5 = 8. Tests rely on these numbers for limits and remainders, so change them
    // together. The second lot has no num_lot key at all, which gives the "Sans numéro" entry.
    m_f->ecrire(QStringLiteral("stocks/a1"),
                {{QStringLiteral("qte_totale"), 14},
                 {QStringLiteral("qte_disponible"), 14},
                 {QStringLiteral("par_emplacement"),
                  Carte{{QStringLiteral("A"), 8}, {QStringLiteral("B"), 4}, {QStringLiteral("X"), 2}}},
                 {QStringLiteral("lots"),
                  Liste{Carte{{QStringLiteral("num_lot"), "L1"},
                              {QStringLiteral("qte"), 3},
                              {QStringLiteral("date_exp"), mars},
                              {QStringLiteral("emplacement_id"), "A"}},
                        Carte{{QStringLiteral("qte"), 5}, {QStringLiteral("emplacement_id"), "A"}}}}});
}

void TestTransfertIntraScreen::cleanup()
{
    // The screen goes before the fixture is wound up, since it still uses the fixture's container.
    m_ecran.reset();
    m_f->terminer();
}

void TestTransfertIntraScreen::ouvrir()
{
    m_ecran = std::make_unique<CreateTransfertIntraScreen>(m_f->conteneur());
    m_ecran->resize(1366, 768);
    m_ecran->show();
    // Either the form or the restricted notice ends the wait, so the same helper serves users with
    // and without the right to transfer.
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("champArticle"))->isVisible() ||
                m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->isVisible());
}

void TestTransfertIntraScreen::choisirArticle(const QString& id)
{
    // Emits the picker's signal directly, without opening its search dialog. The dialog itself is
    // exercised in sourcesEtLimite.
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champArticle"))->idChoisi(id);
}

void TestTransfertIntraScreen::choisirSource(const QString& id)
{
    QComboBox* source = combo(QStringLiteral("champSource"));
    // The sources arrive after the article is chosen. Waiting for the id also keeps findData from
    // returning -1 below, which would deselect the combo instead of choosing.
    QTRY_VERIFY(source->isVisible() && source->findData(id) >= 0);
    const int index = source->findData(id);
    source->setCurrentIndex(index);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand.
    emit source->activated(index);
}

void TestTransfertIntraScreen::choisirDestination(const QString& id)
{
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champDestination"))->idChoisi(id);
}

void TestTransfertIntraScreen::saisirQuantite(const QString& valeur)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->saisie();
    // Emptied first so that an earlier entry cannot mix with the new one, as when
    // effetsEtHorsLigne fills the form several times.
    saisie->clear();
    saisirTexte(saisie, valeur);
}

void TestTransfertIntraScreen::confirmer()
{
    // A real mouse event rather than an emitted signal: a disabled button ignores it, as it would
    // for a user.
    QTest::mouseClick(m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal")), Qt::LeftButton);
}

QString TestTransfertIntraScreen::texte(const QString& nom)
{
    // Hidden labels are skipped, so a message counts only while it is on screen. The empty result
    // when none is visible lets the waiting macros poll until a message appears.
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

QStringList TestTransfertIntraScreen::entrees(const QString& nom)
{
    QStringList textes;
    for (int i = 0; i < combo(nom)->count(); ++i)
        textes << combo(nom)->itemText(i);
    return textes;
}

void TestTransfertIntraScreen::sourcesEtLimite()
{
    ouvrir();
    choisirArticle(QStringLiteral("a1"));
    QTRY_VERIFY(combo(QStringLiteral("champSource"))->isVisible());
    // X has no location document, so its label falls back on the bare id, while the others show
    // their names. C is absent because it holds nothing.
    QCOMPARE(entrees(QStringLiteral("champSource")),
             (QStringList{QStringLiteral("S / W (8 dispo.)"), QStringLiteral("S2 / W2 (4 dispo.)"),
                          QStringLiteral("X (2 dispo.)")}));
    QLineEdit* quantite = m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->saisie();
    // Until a source is chosen the limit is 0. It then follows the quantity held there, 8 for A.
    QCOMPARE(quantite->placeholderText(), QStringLiteral("Max : 0"));
    choisirSource(QStringLiteral("A"));
    QCOMPARE(quantite->placeholderText(), QStringLiteral("Max : 8"));
    QTRY_VERIFY(estVisible(m_ecran->findChild<QPushButton*>(QStringLiteral("sectionLot"))));
    // The lot entries can be read while the combo is still folded away. The first entry stands for
    // no particular lot, so A's two lots give three entries.
    QCOMPARE(entrees(QStringLiteral("champLot")),
             (QStringList{QStringLiteral("Aucun lot spécifique"),
                          QStringLiteral("L1 — 3 unité(s) (péremption 1/3/2025)"),
                          QStringLiteral("Sans numéro — 5 unité(s)")}));
    QVERIFY(!combo(QStringLiteral("champLot"))->isVisible());
    m_ecran->findChild<QPushButton*>(QStringLiteral("sectionLot"))->click();
    QVERIFY(combo(QStringLiteral("champLot"))->isVisible());

    // The destination picker leaves out the source.
    auto* destination = m_ecran->findChild<SearchSelectField*>(QStringLiteral("champDestination"));
    // Opens the real dialog here, because choisirDestination would bypass the list being checked.
    QTest::mouseClick(destination->findChild<QPushButton*>(QStringLiteral("boite")), Qt::LeftButton);
    QTRY_VERIFY(destination->dialogue());
    const auto* resultats = destination->dialogue()->findChild<QListWidget*>(QStringLiteral("resultats"));
    QStringList noms;
    for (int i = 0; i < resultats->count(); ++i)
        noms << resultats->item(i)->text();
    // With A as source, B and C remain. X is not offered although it holds stock, since the cache
    // has no such location.
    QCOMPARE(noms, (QStringList{QStringLiteral("S2 / W2"), QStringLiteral("S3 / W3")}));
    // Closes the dialog without a choice before the article changes.
    destination->dialogue()->reject();

    // An article held nowhere.
    choisirArticle(QStringLiteral("a2"));
    // init writes no stock document for a2.
    QTRY_COMPARE(texte(QStringLiteral("sansStock")),
                 QStringLiteral("Aucun stock disponible pour cet article."));
    QVERIFY(!combo(QStringLiteral("champSource"))->isVisible());
}

void TestTransfertIntraScreen::quantiteRefusee_data()
{
    QTest::addColumn<QString>("quantite");
    QTest::addColumn<QString>("erreur");
    QTest::newRow("au-delà de la source")
        << "9"
        << "Quantité demandée (9) supérieure à la quantité disponible à la source (8).";
    QTest::newRow("zéro") << "0"
                          << "Saisissez une quantité valide.";
    QTest::newRow("texte") << "abc"
                           << "Saisissez une quantité valide.";
}

void TestTransfertIntraScreen::quantiteRefusee()
{
    QFETCH(QString, quantite);
    QFETCH(QString, erreur);
    // Recording starts before the first confirmation, so the final isEmpty shows that the screen
    // refused every attempt itself without calling the backend.
    const auto recus = m_f->espionner(QStringLiteral("enregistrerTransfertIntraBoutique"));
    ouvrir();
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("erreur")), QStringLiteral("Sélectionnez un article."));
    choisirArticle(QStringLiteral("a1"));
    choisirSource(QStringLiteral("A"));
    // Destination and quantity are both missing here, and the destination is reported: it is
    // checked before the quantity. Each message expected in this test differs from the one before
    // it, so a leftover message cannot satisfy the next wait.
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("erreur")), QStringLiteral("Sélectionnez un emplacement destination."));
    choisirDestination(QStringLiteral("B"));
    saisirQuantite(quantite);
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("erreur")), erreur);
    QVERIFY(recus->isEmpty());
}

void TestTransfertIntraScreen::lotEnvoye_data()
{
    QTest::addColumn<int>("lot"); // position in the lot list, 0 for "Aucun lot spécifique"
    QTest::addColumn<Valeur>("numLot");
    // Choosing no lot and choosing the lot without number send the same numLot, so the request
    // does not tell these two rows apart.
    QTest::newRow("sans lot choisi") << 0 << Valeur();
    QTest::newRow("lot numéroté") << 1 << Valeur("L1");
    QTest::newRow("lot sans numéro") << 2 << Valeur();
}

void TestTransfertIntraScreen::lotEnvoye()
{
    QFETCH(int, lot);
    QFETCH(Valeur, numLot);
    const auto recus = m_f->espionner(QStringLiteral("enregistrerTransfertIntraBoutique"));
    ouvrir();
    choisirArticle(QStringLiteral("a1"));
    choisirSource(QStringLiteral("A"));
    // Two lots plus the default entry. Selecting before they are loaded would point at an index
    // that does not exist yet.
    QTRY_COMPARE(combo(QStringLiteral("champLot"))->count(), 3);
    combo(QStringLiteral("champLot"))->setCurrentIndex(lot);
    emit combo(QStringLiteral("champLot"))->activated(lot);
    choisirDestination(QStringLiteral("B"));
    // 8 is exactly what A holds and more than the 3 in lot L1, yet the L1 row must succeed too:
    // the limit is the source's quantity, not the lot's.
    saisirQuantite(QStringLiteral("8"));
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Transfert enregistré avec succès."));
    const Carte attendu{{QStringLiteral("boutiqueId"), m_f->boutique()},
                        {QStringLiteral("articleId"), "a1"},
                        {QStringLiteral("emplacementSourceId"), "A"},
                        {QStringLiteral("emplacementDestId"), "B"},
                        {QStringLiteral("quantite"), 8},
                        {QStringLiteral("numLot"), numLot},
                        {QStringLiteral("appareilId"), "0f1e2d3c-4b5a-4697-8877-665544332211"}};
    QCOMPARE(recus->size(), 1);
    QCOMPARE(recus->front(), Valeur(attendu));
    // The keys are compared on their own as well, so numLot must be present even in the rows that
    // carry no lot number.
    QCOMPARE(recus->front().carte().cles(), attendu.cles());
    // After a success the form is reset, and without an article the source field is hidden again.
    QVERIFY(!combo(QStringLiteral("champSource"))->isVisible());
}

// A new article clears everything; a new source clears the lot and reloads the lots; choosing the
// destination as source clears the destination.
void TestTransfertIntraScreen::changementsEffacent()
{
    const auto recus = m_f->espionner(QStringLiteral("enregistrerTransfertIntraBoutique"));
    ouvrir();
    choisirArticle(QStringLiteral("a1"));
    choisirSource(QStringLiteral("A"));
    QTRY_COMPARE(combo(QStringLiteral("champLot"))->count(), 3);
    combo(QStringLiteral("champLot"))->setCurrentIndex(1);
    emit combo(QStringLiteral("champLot"))->activated(1);
    choisirDestination(QStringLiteral("B"));
    auto* destination = m_ecran->findChild<SearchSelectField*>(QStringLiteral("champDestination"));
    QCOMPARE(destination->texteAffiche(), QStringLiteral("S2 / W2"));

    // B was the destination, so taking it as source empties that field, which shows its prompt
    // again. Both lots are at A, so the lot section disappears, and the limit becomes B's 4.
    choisirSource(QStringLiteral("B"));
    QCOMPARE(destination->texteAffiche(), QStringLiteral("Rechercher..."));
    QTRY_VERIFY(estMasque(m_ecran->findChild<QPushButton*>(QStringLiteral("sectionLot"))));
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->saisie()->placeholderText(),
             QStringLiteral("Max : 4"));

    choisirSource(QStringLiteral("A"));
    QTRY_COMPARE(combo(QStringLiteral("champLot"))->count(), 3);
    // The earlier choice of L1 does not come back with A: the lot returns to the default entry.
    QCOMPARE(combo(QStringLiteral("champLot"))->currentIndex(), 0);
    choisirDestination(QStringLiteral("C"));
    // Choosing the same article again counts as a new choice and clears source, destination and
    // limit alike.
    choisirArticle(QStringLiteral("a1"));
    QTRY_VERIFY(combo(QStringLiteral("champSource"))->isVisible());
    QCOMPARE(combo(QStringLiteral("champSource"))->currentIndex(), -1);
    QCOMPARE(destination->texteAffiche(), QStringLiteral("Rechercher..."));
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->saisie()->placeholderText(),
             QStringLiteral("Max : 0"));
    saisirQuantite(QStringLiteral("1"));
    confirmer();
    // The destination is empty as well, but the source is checked first.
    QTRY_COMPARE(texte(QStringLiteral("erreur")), QStringLiteral("Sélectionnez un emplacement source."));
    QVERIFY(recus->isEmpty());
}

void TestTransfertIntraScreen::effetsEtHorsLigne()
{
    ouvrir();
    // Fills the whole form with lot L1 going from A to C. It must start from a form that is ready,
    // since each choice depends on the one before.
    const auto remplir = [&](const QString& quantite) {
        choisirArticle(QStringLiteral("a1"));
        choisirSource(QStringLiteral("A"));
        QTRY_COMPARE(combo(QStringLiteral("champLot"))->count(), 3);
        combo(QStringLiteral("champLot"))->setCurrentIndex(1);
        emit combo(QStringLiteral("champLot"))->activated(1);
        choisirDestination(QStringLiteral("C"));
        saisirQuantite(quantite);
    };
    remplir(QStringLiteral("2"));
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Transfert enregistré avec succès."));
    // Moving 2 leaves 8 - 2 = 6 at A and creates an entry of 2 for C. B and X do not change.
    const Carte stock = m_f->lireServeur(QStringLiteral("stocks/a1"));
    QCOMPARE(stock.valeur(QStringLiteral("par_emplacement")), Valeur(Carte{{QStringLiteral("A"), 6},
                                                                           {QStringLiteral("B"), 4},
                                                                           {QStringLiteral("X"), 2},
                                                                           {QStringLiteral("C"), 2}}));
    const Liste& lots = stock.valeur(QStringLiteral("lots")).liste();
    // The lot is split: L1 keeps 3 - 2 = 1 at A, and a third lot with the same number is added for
    // C with 2. The unnumbered lot stays between them.
    QCOMPARE(lots.size(), size_t(3));
    QCOMPARE(lots[0][QStringLiteral("qte")], Valeur(1));
    QCOMPARE(lots[2][QStringLiteral("num_lot")], Valeur("L1"));
    QCOMPARE(lots[2][QStringLiteral("emplacement_id")], Valeur("C"));
    QCOMPARE(lots[2][QStringLiteral("qte")], Valeur(2));
    // Read through another client and straight from the server, so the result does not depend on
    // the application's own cache.
    BaseDocuments& d = m_f->env().autreClient().documents();
    const auto mouvements = attendre(d.lire(
        RequeteCloud(d.collection(m_f->chemin(QStringLiteral("mouvements_stock")))), SourceLecture::Serveur));
    // One transfer writes a single movement that names both locations, not a withdrawal and an
    // entry.
    QCOMPARE(mouvements.documents.size(), size_t(1));
    const Carte& m = mouvements.documents.front().donnees();
    QCOMPARE(m.valeur(QStringLiteral("type")), Valeur("transfert_intra"));
    QCOMPARE(m.valeur(QStringLiteral("emplacement_src_id")), Valeur("A"));
    QCOMPARE(m.valeur(QStringLiteral("emplacement_dest_id")), Valeur("C"));

    // Recording begins after the first transfer, so the only request in recus is the online one
    // for 1.5, kept as the reference for the offline entry.
    const auto recus = m_f->espionner(QStringLiteral("enregistrerTransfertIntraBoutique"));
    remplir(QStringLiteral("1.5"));
    confirmer();
    QTRY_COMPARE(recus->size(), 1);
    // Its answer handled (the form enabled again, and reset) before going offline: a reset arriving later
    // would clear the next entry.
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("champArticle"))->isEnabled());
    m_f->env().definirEnLigne(m_f->conteneur(), false);
    remplir(QStringLiteral("1.5"));
    confirmer();
    QTRY_COMPARE(texte(QStringLiteral("succes")),
                 QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."));
    const auto file =
        attendre(m_f->db().operationsEnAttenteDao().listerEnAttenteFifo(m_f->boutique(), m_f->env().uid()));
    // Just the offline entry is waiting: the two transfers confirmed online left nothing in the
    // queue.
    QCOMPARE(file.size(), 1);
    QCOMPARE(file[0].type, TypeOperationEnAttente::transfertIntra);
    // The queued JSON, once parsed, must equal the request sent online for the same entry,
    // including the fractional quantity 1.5.
    QCOMPARE(depuisJsonTexte(file[0].payloadJson.toUtf8()), recus->front());
}

void TestTransfertIntraScreen::reponsePerdue()
{
    ProxyCoupure proxy(m_f->env().backend().options().urlBackend);
    // Set before the screen opens so that its calls pass through the proxy, which has to live
    // until the test ends.
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    proxy.perdreReponses("enregistrerTransfertIntraBoutique", 2);
    ouvrir();
    choisirArticle(QStringLiteral("a1"));
    choisirSource(QStringLiteral("B"));
    choisirDestination(QStringLiteral("C"));
    saisirQuantite(QStringLiteral("4"));
    confirmer();
    // Lost answers take time to be given up, hence 20 seconds instead of the macros' usual 5.
    QTRY_VERIFY_WITH_TIMEOUT(!texte(QStringLiteral("erreur")).isEmpty(), 20000);
    // Only the ending is fixed. The warning matters because the server may have done the transfer
    // although its answer never arrived.
    QVERIFY2(texte(QStringLiteral("erreur"))
                 .endsWith(QStringLiteral(
                     " Vérifiez le stock avant de relancer : l'opération a peut-être déjà été appliquée.")),
             qPrintable(texte(QStringLiteral("erreur"))));
    // Confirms again without refilling, so the failed attempt must have left the entries in place.
    confirmer();
    QTRY_COMPARE_WITH_TIMEOUT(texte(QStringLiteral("succes")),
                              QStringLiteral("Transfert enregistré avec succès."), 20000);
    // The transfer counts once despite the repeated sending: B goes from 4 to 0 and C gets 4. The
    // emptied location keeps its entry with 0 instead of being removed.
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("par_emplacement")),
             Valeur(Carte{{QStringLiteral("A"), 8},
                          {QStringLiteral("B"), 0},
                          {QStringLiteral("X"), 2},
                          {QStringLiteral("C"), 4}}));
    // A second movement here would mean that the repeat had been recorded as a new transfer.
    QCOMPARE(m_f->compter(QStringLiteral("mouvements_stock")), 1);
}

void TestTransfertIntraScreen::accesRestreint()
{
    // The right is withdrawn before opening, so the wait in ouvrir ends on the restricted notice
    // instead of the form.
    m_f->devenirEmploye(Carte{{QStringLiteral("transfert_intra_boutique"), false}});
    ouvrir();
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))));
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("champArticle"))->isVisible());
    QCOMPARE(texte(QStringLiteral("titreBarre")), QStringLiteral("Transfert entre emplacements"));
}

// Creates the QApplication that widgets need and runs the slots. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestTransfertIntraScreen)
#include "test_transfert_intra_screen.moc"
