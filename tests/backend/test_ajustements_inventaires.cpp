/*
 * Checks what the backend does to stock when an inventory becomes validated: it corrects totals,
 * locations and lots by the counted difference and records a movement for the article. Small
 * builders make the inventory lines, lots and stock records. valider() writes the inventory twice,
 * first with its initial status and then as valide, because the change of status is what sets off
 * the adjustment. The tests then read stock, movements and inventory back from the same store,
 * including when the validation is refused because stock has moved since the inventory's creation.
 */
#include <QTemporaryDir>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// Fixed creation time shared by the inventories; refusSiLeStockABouge() dates its movement 1000 ms
// before or after it.
const Horodatage creation = Horodatage::depuisMillisecondes(1750000000000);

Carte ligne(const char* article, Valeur theorique, Valeur comptee, Liste lots = {})
{
    // The quantities are Valeur rather than int so that a null can stand for a line not counted.
    // ecart is left null, so the adjustment has to come from the two quantities. lots_comptes is
    // added only when there are lots, so a line without lot counts has no such key.
    Carte c{{"article_id", article},       {"nom_article", article}, {"quantite_theorique", theorique},
            {"quantite_comptee", comptee}, {"ecart", Valeur()},      {"ecart_valorise_enc", Valeur()}};
    if (!lots.empty())
        c.inserer("lots_comptes", std::move(lots));
    return c;
}

// Carries no location, so two entries with the same number can be told apart only by their order
// in the list; lotsComptes() relies on that.
Carte lotCompte(Valeur numero, int theorique, int comptee)
{
    return {{"num_lot", numero},
            {"date_expiration", nullptr},
            {"quantite_theorique", theorique},
            {"quantite_comptee", comptee}};
}

// Gives a complete inventory with a null filter by default. A partial one passes a filter holding
// emplacement_id, and its theoretical quantity is then that location's alone.
Carte inventaire(const char* statut, Liste lignes, const char* type = "complet", Valeur filtre = Valeur())
{
    return {{"type", type},
            {"filtre", filtre},
            {"statut", statut},
            {"date_creation", creation},
            {"lignes", std::move(lignes)},
            {"auteur_id", "u1"}};
}

Carte stock(Carte parEmplacement, Liste lots = {})
{
    // Derived from the locations so that the totals and par_emplacement agree from the start, and
    // summed before parEmplacement is moved from. The lots may add up to less, the rest being
    // stock held without lot.
    qint64 total = 0;
    for (const QString& e : parEmplacement.cles())
        total += parEmplacement.valeur(e).versEntier();
    return {{"qte_totale", total},
            {"qte_disponible", total},
            {"par_emplacement", std::move(parEmplacement)},
            {"lots", std::move(lots)}};
}

Carte lot(const char* numero, int qte, const char* emplacement)
{
    return {{"num_lot", numero}, {"qte", qte}, {"emplacement_id", emplacement}};
}

} // namespace

// The backend's answer to a validated inventory, on the store directly.
class TestAjustementsInventaires final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void repartition_data();
    void repartition();
    void lotsComptes();
    void lotsNonComptes_data();
    void lotsNonComptes();
    void refusSiLeStockABouge_data();
    void refusSiLeStockABouge();
    void seulementAuPassageAValide();

private:
    Carte lire(const QString& suite)
    {
        return m_serveur->magasin().lire(projet, boutique + suite).value().champs;
    }
    void ecrire(const QString& suite, const Carte& champs)
    {
        m_serveur->magasin().valider(projet, {definir(boutique + suite, champs)});
    }
    void valider(const QString& id, Carte champs)
    {
        // This first write must carry a status other than valide, or the second would be no change
        // of status and no adjustment could be expected.
        ecrire("/inventaires/" + id, champs);
        champs["statut"] = "valide";
        ecrire("/inventaires/" + id, champs);
    }
    QList<Carte> mouvements();

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<ServeurBackend> m_serveur;
};

void TestAjustementsInventaires::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier->path();
    m_serveur = std::make_unique<ServeurBackend>(o);
    m_serveur->demarrer();
}

void TestAjustementsInventaires::cleanup()
{
    m_serveur.reset();
    m_dossier.reset();
}

// Finds movements by their path among the documents under the shop, because the test does not know
// the ids of those the backend creates. Movements written by a test itself are returned too.
QList<Carte> TestAjustementsInventaires::mouvements()
{
    QList<Carte> liste;
    for (const DocumentStocke& d : m_serveur->magasin().descendants(projet, boutique))
        if (d.chemin.contains("/mouvements_stock/"))
            liste.append(d.champs);
    return liste;
}

void TestAjustementsInventaires::repartition_data()
{
    QTest::addColumn<Carte>("avant");
    QTest::addColumn<Carte>("inventaire");
    QTest::addColumn<Carte>("apres");         // par_emplacement
    QTest::addColumn<QString>("emplacement"); // of the movement
    QTest::addColumn<int>("ecart");

    QTest::newRow("perte à l'emplacement le plus garni")
        << stock({{"A", 2}, {"B", 8}}) << inventaire("en_cours", {ligne("a1", 10, 7)})
        << Carte{{"A", 2}, {"B", 5}} << "B" << -3;
    // Seven units go: 4 from B, which holds the most, then 3 from C, and A is not reached. Emptied
    // locations stay in the map at 0, and the single movement names B, the first one drawn on, for
    // the whole −7.
    QTest::newRow("perte qui vide l'emplacement puis les suivants par quantité")
        << stock({{"A", 1}, {"B", 4}, {"C", 3}}) << inventaire("en_cours", {ligne("a1", 8, 1)})
        << Carte{{"A", 1}, {"B", 0}, {"C", 0}} << "B" << -7;
    QTest::newRow("gain, égalité : le premier dans l'ordre")
        << stock({{"A", 4}, {"B", 4}}) << inventaire("en_cours", {ligne("a1", 8, 10)})
        << Carte{{"A", 6}, {"B", 4}} << "A" << 2;
    // The theoretical 2 is the stock of location A only. The loss goes to A although B holds more,
    // because the filter says where the count took place.
    QTest::newRow("partiel sur un emplacement : l'écart y va")
        << stock({{"A", 2}, {"B", 8}})
        << inventaire("en_cours", {ligne("a1", 2, 1)}, "partiel", Carte{{"emplacement_id", "A"}})
        << Carte{{"A", 1}, {"B", 8}} << "A" << -1;
    // The stock has no location to add to, so the gain of 3 goes to P, which repartition() sets as
    // the article's preferred location.
    QTest::newRow("aucun emplacement tenu : l'emplacement préféré")
        << stock({}) << inventaire("en_cours", {ligne("a1", 0, 3)}) << Carte{{"P", 3}} << "P" << 3;
}

void TestAjustementsInventaires::repartition()
{
    QFETCH(Carte, avant);
    QFETCH(Carte, inventaire);
    QFETCH(Carte, apres);
    QFETCH(QString, emplacement);
    QFETCH(int, ecart);
    ecrire("/articles/a1", {{"nom", "A1"}, {"config_stock", Carte{{"emplacement_prefere_id", "P"}}}});
    ecrire("/stocks/a1", avant);
    // An uncounted line and one counted at its theoretical quantity move nothing.
    Liste lignes = inventaire.valeur("lignes").liste();
    lignes.push_back(ligne("a2", 5, nullptr));
    lignes.push_back(ligne("a3", 5, 5));
    inventaire["lignes"] = lignes;
    valider("inv1", inventaire);

    const Carte s = lire("/stocks/a1");
    QCOMPARE(s.valeur("par_emplacement"), Valeur(apres));
    QCOMPARE(s.valeur("qte_totale"), Valeur(avant.valeur("qte_totale").versEntier() + ecart));
    QCOMPARE(s.valeur("qte_disponible"), s.valeur("qte_totale"));
    const QList<Carte> m = mouvements();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].valeur("type"), Valeur("ajustement"));
    QCOMPARE(m[0].valeur("article_id"), Valeur("a1"));
    // The movement keeps the sign of the gap, and the sign also decides the side: a loss names its
    // location as source and leaves the destination null, a gain does the reverse.
    QCOMPARE(m[0].valeur("qte"), Valeur(ecart));
    QCOMPARE(m[0].valeur(ecart < 0 ? "emplacement_src_id" : "emplacement_dest_id"), Valeur(emplacement));
    QCOMPARE(m[0].valeur(ecart < 0 ? "emplacement_dest_id" : "emplacement_src_id"), Valeur());
    QCOMPARE(m[0].valeur("document_lie_id"), Valeur("inv1"));
    QCOMPARE(m[0].valeur("document_type"), Valeur("inventaire"));
    QCOMPARE(m[0].valeur("employe_id"), Valeur("u1"));
    QCOMPARE(lire("/inventaires/inv1").valeur("statut"), Valeur("valide"));
}

// Lots counted lot by lot: each set to its count, its location by the difference; the rest of the gap
// (stock held without lot) at the location holding the most. The same number at two locations is
// matched in order. A line whose lots swapped quantities moves them with a gap of 0.
void TestAjustementsInventaires::lotsComptes()
{
    // The lots cover 4 + 2 + 3 = 9 of the 11 units. The count of 8 makes a gap of −3: −1 comes
    // from L1 at A, and the other −2 from units without lot, taken from A as the fullest. A ends
    // at 9 − 1 − 2 = 6 and B keeps its 2.
    ecrire("/stocks/a1",
           stock({{"A", 9}, {"B", 2}}, {lot("L1", 4, "A"), lot("L1", 2, "B"), lot("L2", 3, "A")}));
    ecrire("/stocks/a2", stock({{"A", 5}}, {lot("M1", 2, "A"), lot("M2", 3, "A")}));
    valider("inv1", inventaire("en_cours",
                               {ligne("a1", 11, 8,
                                      {lotCompte("L1", 4, 3), lotCompte("L1", 2, 2), lotCompte("L2", 3, 3)}),
                                ligne("a2", 5, 5, {lotCompte("M1", 2, 3), lotCompte("M2", 3, 2)})}));

    const Carte a1 = lire("/stocks/a1");
    QCOMPARE(a1.valeur("lots"), Valeur(Liste{lot("L1", 3, "A"), lot("L1", 2, "B"), lot("L2", 3, "A")}));
    // L1 at A one less, then the 2 uncounted units (outside lots) from A as well.
    QCOMPARE(a1.valeur("par_emplacement"), Valeur(Carte{{"A", 6}, {"B", 2}}));
    QCOMPARE(a1.valeur("qte_totale"), Valeur(8));
    const Carte a2 = lire("/stocks/a2");
    QCOMPARE(a2.valeur("lots"), Valeur(Liste{lot("M1", 3, "A"), lot("M2", 2, "A")}));
    QCOMPARE(a2.valeur("par_emplacement"), Valeur(Carte{{"A", 5}}));
    QCOMPARE(a2.valeur("qte_totale"), Valeur(5));
    const QList<Carte> m = mouvements();
    QCOMPARE(m.size(), 2);
    // The expected quantity is chosen by article, so the order of the movements does not matter.
    // For a2, +1 on M1 and −1 on M2 cancel out, yet a movement of 0 is still recorded.
    for (const Carte& c : m)
        QCOMPARE(c.valeur("qte"), Valeur(c.valeur("article_id") == Valeur("a1") ? -3 : 0));
}

// Lots not counted one by one (a location holding a single lot): the gap moves them with the totals
// and the location, a loss in the order of the shop's strategy.
void TestAjustementsInventaires::lotsNonComptes_data()
{
    QTest::addColumn<Carte>("avant");
    QTest::addColumn<Carte>("inventaire");
    QTest::addColumn<QString>("strategie");
    QTest::addColumn<Carte>("apres");

    QTest::newRow("complet, lot seul")
        << stock({{"E1", 10}}, {lot("L1", 10, "E1")}) << inventaire("en_cours", {ligne("a1", 10, 7)})
        << "fefo" << stock({{"E1", 7}}, {lot("L1", 7, "E1")});
    QTest::newRow("complet, lot seul, gain")
        << stock({{"E1", 10}}, {lot("L1", 10, "E1")}) << inventaire("en_cours", {ligne("a1", 10, 12)})
        << "fefo" << stock({{"E1", 12}}, {lot("L1", 12, "E1")});
    QTest::newRow("partiel, lot seul de l'emplacement")
        << stock({{"E1", 4}, {"E2", 6}}, {lot("L1", 4, "E1"), lot("L2", 6, "E2")})
        << inventaire("en_cours", {ligne("a1", 4, 1)}, "partiel", Carte{{"emplacement_id", "E1"}}) << "fefo"
        << stock({{"E1", 1}, {"E2", 6}}, {lot("L1", 1, "E1"), lot("L2", 6, "E2")});
    // L1 comes first in the list but expires later than L2, which is what separates the
    // strategies. For a loss of 4, fefo and lifo both empty L2 and take 1 from L1, leaving 2,
    // while fifo empties L1 and takes 1 from L2. An emptied lot stays in the list with a qte of 0.
    Carte premier = lot("L1", 3, "E1");
    premier.inserer("date_exp", Horodatage::depuisMillisecondes(1790000000000));
    Carte second = lot("L2", 3, "E1");
    second.inserer("date_exp", Horodatage::depuisMillisecondes(1780000000000));
    Carte premierVide = premier;
    premierVide["qte"] = 0;
    Carte secondVide = second;
    secondVide["qte"] = 0;
    Carte secondReste = second;
    secondReste["qte"] = 2;
    Carte premierReste = premier;
    premierReste["qte"] = 2;
    QTest::newRow("fefo : le plus tôt périmé d'abord")
        << stock({{"E1", 6}}, {premier, second}) << inventaire("en_cours", {ligne("a1", 6, 2)}) << "fefo"
        << stock({{"E1", 2}}, {premierReste, secondVide});
    QTest::newRow("lifo : le dernier entré d'abord")
        << stock({{"E1", 6}}, {premier, second}) << inventaire("en_cours", {ligne("a1", 6, 2)}) << "lifo"
        << stock({{"E1", 2}}, {premierReste, secondVide});
    QTest::newRow("fifo : le premier entré d'abord")
        << stock({{"E1", 6}}, {premier, second}) << inventaire("en_cours", {ligne("a1", 6, 2)}) << "fifo"
        << stock({{"E1", 2}}, {premierVide, secondReste});
}

void TestAjustementsInventaires::lotsNonComptes()
{
    QFETCH(Carte, avant);
    QFETCH(Carte, inventaire);
    QFETCH(QString, strategie);
    QFETCH(Carte, apres);
    // The empty suffix addresses the shop document itself, which holds the strategy; it must be
    // written before the inventory is validated.
    ecrire("", {{"config_stock_sortie", Carte{{"strategie", strategie}}}});
    ecrire("/stocks/a1", avant);
    valider("inv1", inventaire);
    const Carte s = lire("/stocks/a1");
    QCOMPARE(s.valeur("lots"), apres.valeur("lots"));
    QCOMPARE(s.valeur("par_emplacement"), apres.valeur("par_emplacement"));
    QCOMPARE(s.valeur("qte_totale"), apres.valeur("qte_totale"));
    // Totals, locations and lots add up.
    qint64 dansLesLots = 0;
    // In these rows the lots hold the entire stock, so their sum must still equal the total after
    // the gap is applied. Correcting only the total or only the lots would break this.
    for (const Valeur& l : s.valeur("lots").liste())
        dansLesLots += l.carte().valeur("qte").versEntier();
    QCOMPARE(Valeur(dansLesLots), s.valeur("qte_totale"));
}

void TestAjustementsInventaires::refusSiLeStockABouge_data()
{
    QTest::addColumn<QString>("article");
    QTest::addColumn<qint64>("decalageMs");
    QTest::addColumn<bool>("refuse");
    // Only this row blocks the validation: the movement concerns the counted article and is later
    // than the inventory's creation, so the theoretical quantity can no longer be relied on.
    QTest::newRow("mouvement de l'article après la création") << "a1" << qint64(1000) << true;
    QTest::newRow("mouvement de l'article avant la création") << "a1" << qint64(-1000) << false;
    QTest::newRow("mouvement d'un autre article") << "a9" << qint64(1000) << false;
}

void TestAjustementsInventaires::refusSiLeStockABouge()
{
    QFETCH(QString, article);
    QFETCH(qint64, decalageMs);
    QFETCH(bool, refuse);
    ecrire("/stocks/a1", stock({{"A", 10}}));
    // Only a movement record is written and the stock stays at 10, so the record's article and
    // date alone decide the outcome.
    ecrire("/mouvements_stock/m0",
           {{"type", "entree_rapide"},
            {"article_id", article},
            {"qte", 1},
            {"horodatage", Horodatage::depuisMillisecondes(creation.millisecondes() + decalageMs)}});
    Carte champs = inventaire("en_cours", {ligne("a1", 10, 7)});
    champs.inserer("date_validation", nullptr);
    valider("inv1", champs);

    const Carte i = lire("/inventaires/inv1");
    // A refusal puts the status back to en_cours, leaves the stock at 10 and adds no movement
    // beside m0. Otherwise the gap of 7 − 10 = −3 is applied and a second movement appears.
    QCOMPARE(i.valeur("statut"), Valeur(refuse ? "en_cours" : "valide"));
    QCOMPARE(lire("/stocks/a1").valeur("qte_totale"), Valeur(refuse ? 10 : 7));
    QCOMPARE(mouvements().size(), refuse ? 1 : 2);
    if (refuse) {
        QCOMPARE(i.valeur("date_validation"), Valeur());
        QVERIFY(i.valeur("modif_timestamp").estHorodatage());
        QCOMPARE(i.valeur("lignes"), champs.valeur("lignes"));
    }
}

// Written again once validated (its report address), or cancelled, an inventory moves nothing more.
void TestAjustementsInventaires::seulementAuPassageAValide()
{
    ecrire("/stocks/a1", stock({{"A", 10}}));
    ecrire("/inventaires/inv2", inventaire("annule", {ligne("a1", 10, 7)}));
    QCOMPARE(lire("/stocks/a1").valeur("qte_totale"), Valeur(10));
    valider("inv1", inventaire("en_cours", {ligne("a1", 10, 7)}));
    Carte rapport = inventaire("valide", {ligne("a1", 10, 7)});
    rapport.inserer("pdf_url", "http://rapport");
    // The status was already valide before this write, so the gap must not be applied again: the
    // stock would fall from 7 to 4.
    ecrire("/inventaires/inv1", rapport);
    QCOMPARE(lire("/stocks/a1").valeur("qte_totale"), Valeur(7));
    QCOMPARE(mouvements().size(), 1);
}

QTEST_GUILESS_MAIN(TestAjustementsInventaires)
#include "test_ajustements_inventaires.moc"
