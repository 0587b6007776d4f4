/*
 * Writes sale documents into a backend running on a temporary folder and checks what the server
 * then does to the stock document and to the stock movements. Helpers build stock, sales, lines
 * and shares as plain maps. A test commits them with ecrire(), or with refus() when the commit
 * must be judged like a till's, then reads the outcome with lire() and mouvements(). What moves
 * depends on the sale's status before and after a write, so the order of writes matters in the
 * tests that save one sale several times.
 */
#include <QTemporaryDir>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// L12 holds 5 and 3 are outside lots at E3.
Carte stock()
{
    // par_emplacement counts units in lots too, so E3 says 8 and not 3. qte_totale is
    // qte_disponible plus qte_reservee, here 8 + 0. Several tests compare the stored document with
    // this whole map to show that nothing moved.
    return Carte{{"qte_totale", 8},
                 {"qte_disponible", 8},
                 {"qte_reservee", 0},
                 {"lots", Liste{Carte{{"num_lot", "L12"}, {"emplacement_id", "E3"}, {"qte", 5}}}},
                 {"par_emplacement", Carte{{"E3", 8}}}};
}

// A share tells where some units of a line are taken from. With a null numLot they come from
// outside the lots and touch only the location count and the totals; with a lot number the lot
// goes down as well.
Valeur part(Valeur numLot, int quantite)
{
    return Carte{
        {"emplacement_id", "E3"}, {"num_lot", numLot}, {"quantite", quantite}, {"date_expiration", nullptr}};
}

// 2 units: 1 from L12 and 1 lot-less, at E3.
Carte vente(const char* livraison = "livre", const char* statut = "validee")
{
    // The shares must add up to the line's qte, here 1 + 1 = 2. The employe_id is expected again
    // on the movements the sale posts.
    return Carte{{"statut", statut},
                 {"statut_livraison", livraison},
                 {"employe_id", "u1"},
                 {"lignes", Liste{Carte{{"article_id", "a1"},
                                        {"nom_article", "Savon"},
                                        {"type", "physique"},
                                        {"qte", 2},
                                        {"repartition", Liste{part("L12", 1), part(nullptr, 1)}}}}}};
}

// Leaves statut_livraison out. The server treats such a sale as delivered: combinaison() expects a
// movement from it at once. A test that wants a set-aside sale inserts the field itself.
Carte venteDUneLigne(Carte ligne)
{
    return Carte{{"statut", "validee"}, {"employe_id", "u1"}, {"lignes", Liste{Valeur(std::move(ligne))}}};
}

// qte and parts are given separately so that a test can make them disagree, for instance 1 unit
// with no share. The name set here is the one quoted in the refusal messages.
Carte ligne(const char* articleId, int qte, Liste parts)
{
    return Carte{{"article_id", articleId}, {"nom_article", "Savon"}, {"qte", qte}, {"repartition", parts}};
}

// The line's own repartition stays empty because the shares of a combination sit on its
// components. qte is the component's total for the line, not a count of menus, which is fixed at
// 1. The service component has no share and must leave stock alone.
Carte ligneCombinaison(int qte, Liste parts)
{
    return Carte{{"article_id", "menu"},
                 {"type", "combinaison"},
                 {"qte", 1},
                 {"repartition", Liste{}},
                 {"composants_repartition", Liste{Carte{{"article_composant_id", "a1"},
                                                        {"nom_composant", "Savon"},
                                                        {"quantite_totale", qte},
                                                        {"est_service", false},
                                                        {"repartition", parts}},
                                                  Carte{{"article_composant_id", "serv"},
                                                        {"quantite_totale", 1},
                                                        {"est_service", true},
                                                        {"repartition", Liste{}}}}}};
}

} // namespace

// Qt Test runs the private slots in declaration order, with init() before and cleanup() after each
// test function and each data row, so a test can reuse ids such as v1 without meeting an earlier
// test's documents.
class TestSortiesStockVentes final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void venteLivree();
    void venteReservee();
    void combinaison();
    void refusAuDelaDuStock_data();
    void refusAuDelaDuStock();
    void deuxVentesDUnCommit();
    void alerteAuSeuil();
    void conflitPuisRevalidation();
    void annulationRendLeStock();
    void annulationReserveeEtLocation();
    void livraisonDuReserve();

private:
    void demarrer();
    // The document has to exist, since value() is taken without looking at the result first. To
    // check that a document is absent, call magasin().lire() directly, as refusAuDelaDuStock()
    // does.
    Carte lire(const QString& chemin) { return m_serveur->magasin().lire(projet, chemin).value().champs; }
    // Commits without a rules callback, unlike refus(). Stock still follows a sale written this
    // way, but tests also use it to put the stock document into any state they need, and to save
    // sales that a judged commit would turn down.
    void ecrire(const QString& chemin, const Carte& champs)
    {
        m_serveur->magasin().valider(projet, {definir(chemin, champs)});
    }
    QList<Carte> mouvements();
    // The commit's refusal message, empty when it was accepted.
    QString refus(const QList<Ecriture>& ecritures);

    // Declared before the server, so that even without cleanup() the server is destroyed first and
    // its folder last.
    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<ServeurBackend> m_serveur;
};

// The folder must exist before demarrer() reads its path, and the server must run before the first
// ecrire(). Each test therefore starts with 8 units of a1 and no sale.
void TestSortiesStockVentes::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    demarrer();
    ecrire(boutique + "/stocks/a1", stock());
    // The articles a till's sale names: a good, a service and a menu of 6 of the first and 1 of the second.
    ecrire(boutique + "/articles/a1", Carte{{"type", "physique"}});
    ecrire(boutique + "/articles/serv", Carte{{"type", "service"}});
    ecrire(boutique + "/articles/menu",
           Carte{{"type", "combinaison"},
                 {"composants", Liste{Carte{{"article_id", "a1"}, {"quantite", 6}},
                                      Carte{{"article_id", "serv"}, {"quantite", 1}}}}});
}

// The server goes first: removing the temporary folder while it still runs would take the data
// away from under it.
void TestSortiesStockVentes::cleanup()
{
    m_serveur.reset();
    m_dossier.reset();
}

// Only the data folder is set; the other options keep their defaults. m_dossier must already be
// filled in.
void TestSortiesStockVentes::demarrer()
{
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier->path();
    m_serveur = std::make_unique<ServeurBackend>(o);
    m_serveur->demarrer();
}

// Walks everything below the shop and keeps what lies in a mouvements_stock collection, since
// stocks, articles and sales come back from the same call. The list covers all the movements
// posted so far in the test, not only those of the last write.
QList<Carte> TestSortiesStockVentes::mouvements()
{
    QList<Carte> liste;
    for (const DocumentStocke& d : m_serveur->magasin().descendants(projet, boutique))
        if (d.chemin.contains("/mouvements_stock/"))
            liste.append(d.champs);
    return liste;
}

// One unit leaves L12 (5 to 4) and two leave E3 (8 to 6), because the lot-less share counts at the
// location only. Both totals drop by 2.
void TestSortiesStockVentes::venteLivree()
{
    ecrire(boutique + "/ventes/v1", vente());
    const Carte s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("lots").liste().front().carte().valeur("qte"), Valeur(4));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(6));
    QCOMPARE(s.valeur("qte_totale"), Valeur(6));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(6));
    QVERIFY(s.valeur("derniere_sortie").estHorodatage());
    // Article a1 has no threshold in init(), so the alert is written as false even though stock
    // fell.
    QCOMPARE(s.valeur("alerte_active"), Valeur(false));
    const QList<Carte> m = mouvements();
    // One movement per share, not per line: a line of 2 split in two shares gives two movements of
    // 1. That is why the loop can expect qte 1 on both.
    QCOMPARE(m.size(), 2);
    for (const Carte& c : m) {
        QCOMPARE(c.valeur("type"), Valeur("sortie_vente"));
        QCOMPARE(c.valeur("document_lie_id"), Valeur("v1"));
        QCOMPARE(c.valeur("document_type"), Valeur("vente"));
        QCOMPARE(c.valeur("employe_id"), Valeur("u1"));
        QCOMPARE(c.valeur("emplacement_src_id"), Valeur("E3"));
        QCOMPARE(c.valeur("qte"), Valeur(1));
        QVERIFY(c.valeur("horodatage").estHorodatage());
    }
    // Rewritten (printed flag), the sale posts nothing more.
    Carte imprimee = vente();
    imprimee.inserer("imprime", true);
    ecrire(boutique + "/ventes/v1", imprimee);
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(6));
    QCOMPARE(mouvements().size(), 2);
}

// Setting aside takes the units off the shelf without selling them: lot and location fall as for a
// delivery, while qte_totale stays at 8, split into 6 available and 2 reserved. The exit date and
// the movements wait for the delivery, see livraisonDuReserve().
void TestSortiesStockVentes::venteReservee()
{
    ecrire(boutique + "/ventes/v1", vente("reserve_paye"));
    const Carte s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("lots").liste().front().carte().valeur("qte"), Valeur(4));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(6));
    QCOMPARE(s.valeur("qte_totale"), Valeur(8));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(6));
    QCOMPARE(s.valeur("qte_reservee"), Valeur(2));
    QVERIFY(!s.contient("derniere_sortie"));
    QVERIFY(mouvements().isEmpty());
}

// Returns the message so that a test can compare the exact words. An accepted commit really is
// written, so stock has moved when the result is empty.
QString TestSortiesStockVentes::refus(const QList<Ecriture>& ecritures)
{
    try {
        // Sent as a till's commit: judged by the rules (here admitting all), so checked against the stock.
        m_serveur->magasin().valider(projet, ecritures, {}, [](const QString&, const auto&, const auto&) {});
    } catch (const ErreurBackend& e) {
        // These two statuses are how a commit is turned down. Another error is rethrown and fails
        // the test, rather than passing for an expected refusal.
        if (e.statut() == CodeStatut::PreconditionEchouee || e.statut() == CodeStatut::PermissionRefusee)
            return e.message();
        throw;
    }
    return {};
}

// A good and a service in one combination: only the good moves.
void TestSortiesStockVentes::combinaison()
{
    // The service gets a stock document of its own so that a wrong decrement would show: with no
    // document there would be nothing to compare.
    ecrire(boutique + "/stocks/serv", stock());
    ecrire(boutique + "/ventes/v1", venteDUneLigne(ligneCombinaison(3, Liste{part("L12", 3)})));
    const Carte s = lire(boutique + "/stocks/a1");
    // Three units from L12: the lot goes from 5 to 2, E3 and the available count from 8 to 5. The
    // single share of the good gives the single movement.
    QCOMPARE(s.valeur("lots").liste().front().carte().valeur("qte"), Valeur(2));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(5));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(5));
    QCOMPARE(lire(boutique + "/stocks/serv"), stock());
    QCOMPARE(mouvements().size(), 1);
}

// Beyond what the lot, the location or the article holds, the sale is refused with the till's words
// and nothing of it is written.
void TestSortiesStockVentes::refusAuDelaDuStock_data()
{
    QTest::addColumn<Carte>("vente");
    QTest::addColumn<QString>("message");
    const QString savon6 = QStringLiteral("Stock insuffisant pour 6 unité(s) de \"Savon\".");
    // Six is more than the 5 in L12, though E3 and the article both hold 8: the lot alone causes
    // the refusal.
    QTest::newRow("lot") << venteDUneLigne(ligne("a1", 6, Liste{part("L12", 6)})) << savon6;
    // Nine lot-less units pass no lot check, but exceed the 8 held at E3.
    QTest::newRow("emplacement") << venteDUneLigne(ligne("a1", 9, Liste{part(nullptr, 9)}))
                                 << QStringLiteral("Stock insuffisant pour 9 unité(s) de \"Savon\".");
    // One unit would fit in the stock, but a1 is kept by location and the line names no share, so
    // the shares add up to 0 instead of 1. Hence the different message.
    QTest::newRow("article placé sans parts")
        << venteDUneLigne(ligne("a1", 1, Liste{}))
        << QStringLiteral("Les parts de stock d'une ligne de la vente ne font pas sa quantité.");
    // No stock document exists for a2, which counts as having nothing to sell.
    QTest::newRow("article sans stock") << venteDUneLigne(ligne("a2", 1, Liste{}))
                                        << QStringLiteral("Stock insuffisant pour 1 unité(s) de \"Savon\".");
    // Six of a1 for one menu agrees with the menu written in init(), so what is left to refuse is
    // the lot, again 6 against 5. The message names the component, not the menu.
    QTest::newRow("composant") << venteDUneLigne(ligneCombinaison(6, Liste{part("L12", 6)})) << savon6;
    Carte reservee = venteDUneLigne(ligne("a1", 6, Liste{part("L12", 6)}));
    reservee.inserer("statut_livraison", "reserve_paye");
    // Goods put aside need to be there just as much as goods handed over, so the same 6 against 5
    // is refused although qte_totale would not change.
    QTest::newRow("mise de côté") << reservee << savon6;
}

// The message alone would not prove that the commit was dropped whole, so the sale, the stock and
// the movements are checked too.
void TestSortiesStockVentes::refusAuDelaDuStock()
{
    QFETCH(Carte, vente);
    QFETCH(QString, message);
    QCOMPARE(refus({definir(boutique + "/ventes/v1", vente)}), message);
    QVERIFY(!m_serveur->magasin().lire(projet, boutique + "/ventes/v1"));
    QCOMPARE(lire(boutique + "/stocks/a1"), stock());
    QVERIFY(mouvements().isEmpty());
}

// The second sale of one commit sees what the first took.
void TestSortiesStockVentes::deuxVentesDUnCommit()
{
    // Either sale fits alone, since L12 holds exactly 5. Checked against the stored stock only,
    // both would pass and the lot would end at -5.
    const Carte cinq = venteDUneLigne(ligne("a1", 5, Liste{part("L12", 5)}));
    QCOMPARE(refus({definir(boutique + "/ventes/v1", cinq), definir(boutique + "/ventes/v2", cinq)}),
             QStringLiteral("Stock insuffisant pour 5 unité(s) de \"Savon\"."));
    QCOMPARE(lire(boutique + "/stocks/a1"), stock());
    // The same v1 sent alone is accepted and brings 8 down to 3. This also shows that the refused
    // commit left no v1 behind, because a sale already posted would not lower the stock again.
    QCOMPARE(refus({definir(boutique + "/ventes/v1", cinq)}), QString());
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_disponible"), Valeur(3));
}

// The alert compares what is available with the article's seuil_min of 6. After the first sale 7
// is above it and the flag is false; after the second 5 is below and it turns true. A count of
// exactly 6 is not exercised.
void TestSortiesStockVentes::alerteAuSeuil()
{
    ecrire(boutique + "/articles/a1", Carte{{"config_stock", Carte{{"seuil_min", 6}}}});
    // A line without shares lowers the totals only.
    ecrire(boutique + "/ventes/v1",
           Carte{{"statut", "validee"},
                 {"lignes", Liste{Carte{{"article_id", "a1"}, {"qte", 1}, {"repartition", Liste{}}}}}});
    Carte s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("qte_disponible"), Valeur(7));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(8));
    QCOMPARE(s.valeur("alerte_active"), Valeur(false));
    ecrire(boutique + "/ventes/v2", vente());
    s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("qte_disponible"), Valeur(5));
    QCOMPARE(s.valeur("alerte_active"), Valeur(true));
}

// A sale in conflict holds no stock. Moving it to validee is what posts it, as if it were new, so
// it takes its full 2 units then, and once only.
void TestSortiesStockVentes::conflitPuisRevalidation()
{
    ecrire(boutique + "/ventes/v1", vente("livre", "conflit_stock"));
    QCOMPARE(lire(boutique + "/stocks/a1"), stock());
    // Revalidated while the stock still falls short: refused, the sale stays in conflict.
    ecrire(boutique + "/stocks/a1",
           Carte{{"qte_totale", 1}, {"qte_disponible", 1}, {"par_emplacement", Carte{{"E3", 1}}}});
    QVERIFY(!refus({definir(boutique + "/ventes/v1", vente())}).isEmpty());
    QCOMPARE(lire(boutique + "/ventes/v1").valeur("statut"), Valeur("conflit_stock"));
    ecrire(boutique + "/stocks/a1", stock());
    // With 8 units back, the same change of status succeeds: 8 - 2 = 6, with one movement for each
    // of the two shares.
    ecrire(boutique + "/ventes/v1", vente());
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(6));
    QCOMPARE(mouvements().size(), 2);
}

// Cancelled, the sale gives its two shares back; the emptied lot L12 had gone and is recreated.
void TestSortiesStockVentes::annulationRendLeStock()
{
    Carte v = vente();
    Liste lignes = v.valeur("lignes").liste();
    Carte ligne = lignes.front().carte();
    // The share carries the expiry date in milliseconds. It is the only place left to take it from
    // once the lot is gone from the stock document.
    ligne["repartition"] = Liste{Valeur(Carte{{"emplacement_id", "E3"},
                                              {"num_lot", "L12"},
                                              {"quantite", 1},
                                              {"date_expiration", qint64(1780000000000)},
                                              {"num_serie", nullptr}}),
                                 part(nullptr, 1)};
    lignes[0] = ligne;
    v["lignes"] = lignes;
    ecrire(boutique + "/ventes/v1", v);
    // Replaces the stock left by the sale with one where L12 has disappeared. The totals stay at
    // 6, which is what the sale had left.
    ecrire(boutique + "/stocks/a1", Carte{{"qte_totale", 6},
                                          {"qte_disponible", 6},
                                          {"lots", Liste{}},
                                          {"par_emplacement", Carte{{"E3", 6}}}});
    Carte annulee = v;
    annulee["statut"] = "annulee";
    ecrire(boutique + "/ventes/v1", annulee);
    const Carte s = lire(boutique + "/stocks/a1");
    // Both shares come back to E3 and to the totals, 6 + 2 = 8, but only the share that names L12
    // goes into the lot, which is recreated with 1 and not its former 5.
    QCOMPARE(s.valeur("qte_totale"), Valeur(8));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(8));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(8));
    const Liste lots = s.valeur("lots").liste();
    QCOMPARE(lots.size(), std::size_t(1));
    QCOMPARE(lots.front().carte().valeur("num_lot"), Valeur("L12"));
    QCOMPARE(lots.front().carte().valeur("qte"), Valeur(1));
    QCOMPARE(lots.front().carte().valeur("emplacement_id"), Valeur("E3"));
    // The number of milliseconds in the share becomes a timestamp in the lot, under the name
    // date_exp.
    QCOMPARE(lots.front().carte().valeur("date_exp"), Valeur(Horodatage::depuisMillisecondes(1780000000000)));
    int retours = 0;
    for (const Carte& m : mouvements())
        if (m.valeur("type") == Valeur("annulation_vente")) {
            ++retours;
            QCOMPARE(m.valeur("emplacement_dest_id"), Valeur("E3"));
            QCOMPARE(m.valeur("document_lie_id"), Valeur("v1"));
        }
    QCOMPARE(retours, 2);
    // Rewritten once cancelled, it gives nothing more back.
    annulee.inserer("imprime", true);
    ecrire(boutique + "/ventes/v1", annulee);
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(8));
}

// A set-aside sale cancelled: lots and location back, qte_disponible up, qte_reservee down, no
// movement. A rental line still with the client stays out; a conflict cancelled moves nothing.
void TestSortiesStockVentes::annulationReserveeEtLocation()
{
    Carte v = vente("reserve_paye");
    Liste lignes = v.valeur("lignes").liste();
    lignes.push_back(
        Valeur(Carte{{"article_id", "velo"},
                     {"type", "combinaison"},
                     {"qte", 1},
                     {"statut_location", "en_cours"},
                     {"composants_repartition", Liste{Carte{{"article_composant_id", "a1"},
                                                            {"quantite_totale", 1},
                                                            {"est_service", false},
                                                            {"repartition", Liste{part(nullptr, 1)}}}}}}));
    v["lignes"] = lignes;
    ecrire(boutique + "/ventes/v1", v);
    // Two units from the ordinary line and one from the rental component: 3 reserved, leaving 5
    // available out of 8.
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_reservee"), Valeur(3));
    Carte annulee = v;
    annulee["statut"] = "annulee";
    ecrire(boutique + "/ventes/v1", annulee);
    const Carte s = lire(boutique + "/stocks/a1");
    // Only the ordinary line's 2 units return: reserved 3 to 1, available 5 to 7, E3 5 to 7, L12 4
    // to 5. The unit out on rental remains reserved, and 7 + 1 still makes the total of 8.
    QCOMPARE(s.valeur("qte_reservee"), Valeur(1));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(7));
    QCOMPARE(s.valeur("qte_totale"), Valeur(8));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(7));
    QCOMPARE(s.valeur("lots").liste().front().carte().valeur("qte"), Valeur(5));
    QVERIFY(mouvements().isEmpty());

    // This sale took nothing while in conflict, so giving its shares back would create 2 units.
    // Comparing with the whole of s catches a change in any field.
    ecrire(boutique + "/ventes/v2", vente("livre", "conflit_stock"));
    Carte conflitAnnule = vente("livre", "annulee");
    ecrire(boutique + "/ventes/v2", conflitAnnule);
    QCOMPARE(lire(boutique + "/stocks/a1"), s);
}

// Delivery finishes what setting aside began. Lot, location and available count already fell at
// the first write and must not fall twice; now the 2 reserved units leave, so qte_reservee goes
// from 2 to 0 and qte_totale from 8 to 6. The exit date and the movements appear only here.
void TestSortiesStockVentes::livraisonDuReserve()
{
    ecrire(boutique + "/ventes/v1", vente("reserve_paye"));
    ecrire(boutique + "/ventes/v1", vente("livre"));
    const Carte s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("qte_reservee"), Valeur(0));
    QCOMPARE(s.valeur("qte_totale"), Valeur(6));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(6));
    QCOMPARE(s.valeur("lots").liste().front().carte().valeur("qte"), Valeur(4));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(6));
    QVERIFY(s.valeur("derniere_sortie").estHorodatage());
    QCOMPARE(mouvements().size(), 2);
    QCOMPARE(mouvements().front().valeur("type"), Valeur("sortie_vente"));
    // Written again delivered, it posts nothing more.
    Carte imprimee = vente("livre");
    imprimee.inserer("imprime", true);
    ecrire(boutique + "/ventes/v1", imprimee);
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(6));
    QCOMPARE(mouvements().size(), 2);
}

// Runs the tests without a graphical interface. The moc file has to be included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSortiesStockVentes)
#include "test_sorties_stock_ventes.moc"
