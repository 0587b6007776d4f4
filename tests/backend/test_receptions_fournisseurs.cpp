/*
 * Exercises what the backend posts when a supplier reception is stored: stock, unit cost and
 * margin, supplier debt, stock movements, purchase order status and the day's purchases. Most
 * tests write a reception through the running server's store, then read the affected documents
 * back without waiting, so they rely on the postings being done by the time of the read. They
 * start from the same small shop, rebuilt in a fresh temporary directory, and expected figures
 * build on its starting amounts. Two tests take another path: a table-driven one calls the cost
 * functions directly, and the last one commits a reception while the server is down and checks
 * that a restart posts it once.
 */
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include "backend/functions/stock/cout_entree_stock.h"
#include "backend/functions/stock/prix_revient.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/receptions_fournisseurs.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/valeur.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// The main purchase price of 1 is a marker that no expected cost equals, so a posting that
// overwrote it would show. The modification time, 1000 seconds after the epoch, is old enough for
// any later update to be told apart from it.
Carte article(Valeur prp, Valeur prixVente, const char* type = "physique")
{
    return Carte{{"type", type},
                 {"infos_generales", Carte{{"nom", "Riz"}, {"prix_vente_ht", prixVente}}},
                 {"config_stock", Carte{{"seuil_min", 12}}},
                 {"config_achat", Carte{{"prix_achat_principal_enc", 1}, {"prp_enc", prp}}},
                 {"modif_timestamp", Horodatage::depuisQDateTime(QDateTime::fromSecsSinceEpoch(1000))}};
}

// By default a line has no lot, no linked expenses and a null expense total. The null total
// matters: it lets the linked expenses count, whereas a given total replaces them.
Carte ligne(const char* articleId,
            Valeur q,
            Valeur prix,
            Valeur numLot = Valeur(),
            Liste charges = {},
            Valeur chargesTotales = Valeur())
{
    // The expiry date follows the lot number: a line without a lot gets a null date as well.
    const Valeur expiration =
        numLot.estNul() ? Valeur()
                        : Valeur(Horodatage::depuisQDateTime(QDateTime(QDate(2027, 5, 31), QTime(0, 0))));
    return Carte{{"article_id", articleId},       {"quantite_recue", q},
                 {"prix_achat_reel_enc", prix},   {"charges_directes_totales_enc", chargesTotales},
                 {"charges_liees", charges},      {"num_lot", numLot},
                 {"date_expiration", expiration}, {"num_serie", nullptr},
                 {"emplacement_id", "E1"}};
}

// A reception of the order, received at that time.
Carte reception(Horodatage recueLe, const char* mode, Liste lignes, const char* bcId = "bc1")
{
    // The status written here is the same for all receptions, even those that complete the order.
    // The tests on the order's status therefore show that it follows from the quantities received,
    // not from this field.
    return Carte{{"bc_id", bcId},
                 {"fournisseur_id", "f1"},
                 {"numero_bon_livraison_fournisseur", "BL-9"},
                 {"mode_paiement", mode},
                 {"date_reception", recueLe},
                 {"statut", "partielle"},
                 {"lignes", std::move(lignes)},
                 {"notes", nullptr},
                 {"appareil_id", "app"},
                 {"auteur_id", "u1"}};
}

} // namespace

// The postings of stored receptions, read back from the shop's documents.
class TestReceptionsFournisseurs final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and each data row, so no test sees
    // documents left by another.
    void init();
    void cleanup();
    void coutDesLignes_data();
    void coutDesLignes();
    void receptionACredit();
    void receptionPayeeSansDette();
    void ligneNonPostee();
    void statutDuBonCommande();
    void bonCommandeAnnuleInchange();
    void travailReprisApresArret();

private:
    void demarrer();
    // For documents the test expects to exist, since it takes the value without checking. Tests
    // that expect a document to be absent call the store's own lire and check its result.
    Carte lire(const QString& chemin) { return m_serveur->magasin().lire(projet, chemin).value().champs; }
    // Commits one document on its own, so a fixture or a reception is in the store before the next
    // one is written.
    void ecrire(const QString& chemin, const Carte& champs)
    {
        m_serveur->magasin().valider(projet, {definir(chemin, champs)});
    }
    QList<Carte> mouvements();
    Horodatage maintenant() { return m_serveur->magasin().maintenant(); }
    // The purchases of r1's day in the shop's daily aggregates.
    Valeur achatsDuJour()
    {
        // The day is taken from the stored reception, not from the clock at the time of the check,
        // and in local time. Near midnight the UTC date can differ and would name another day's
        // aggregate.
        const QDate jour = lire(boutique + "/receptions/r1")
                               .valeur("date_reception")
                               .versHorodatage()
                               .versQDateTimeLocale()
                               .date();
        return lire(boutique + "/agregats_journaliers/" + jour.toString("yyyy-MM-dd")).valeur("achats_enc");
    }
    void preparer();

    // Declared before the server so that it is destroyed after it: members go in reverse order,
    // and the server's data lies in this directory.
    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<ServeurBackend> m_serveur;
};

void TestReceptionsFournisseurs::init()
{
    // The order matters: the server needs the directory's path, and the fixture documents are
    // written through the running server.
    m_dossier = std::make_unique<QTemporaryDir>();
    demarrer();
    preparer();
}

void TestReceptionsFournisseurs::cleanup()
{
    // The server goes first, so that its data directory is not deleted while it is still running.
    m_serveur.reset();
    m_dossier.reset();
}

void TestReceptionsFournisseurs::demarrer()
{
    // Opens the same directory at each call, so a second start finds the documents of the first.
    // Callers must reset the old server beforehand, because the assignment builds the new one
    // before it destroys the one held.
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier->path();
    m_serveur = std::make_unique<ServeurBackend>(o);
    m_serveur->demarrer();
}

// a1: 10 in stock at 100, sold 200; a2: nothing in stock; supplier f1 owes 1000; order bc1 of 10 a1
// and 5 a2, confirmed; expense c1 of 400.
void TestReceptionsFournisseurs::preparer()
{
    ecrire(boutique + "/articles/a1", article(100, 200));
    // The three quantities agree at 10, which is below the article's threshold of 12; a reception
    // of 5 is enough to cross it.
    ecrire(boutique + "/stocks/a1",
           Carte{{"qte_totale", 10}, {"qte_disponible", 10}, {"par_emplacement", Carte{{"E1", 10}}}});
    // No stock document is written for a2, so its first reception has to create one.
    ecrire(boutique + "/articles/a2", article(0, 1000));
    ecrire(boutique + "/fournisseurs/f1", Carte{{"raison_sociale", "Éts Kamga"}, {"solde_dette_enc", 1000}});
    ecrire(boutique + "/charges/c1", Carte{{"libelle", "Transport"}, {"montant_enc", 400}});
    // The order's author differs from the receptions' author, u1, so a status update that replaced
    // it would be noticed.
    ecrire(boutique + "/bons_commande/bc1",
           Carte{{"numero_bc", "BC-2026-0001"},
                 {"statut", "confirme"},
                 {"auteur_id", "u9"},
                 {"lignes", Liste{Carte{{"article_id", "a1"}, {"quantite", 10}},
                                  Carte{{"article_id", "a2"}, {"quantite", 5}}}}});
}

QList<Carte> TestReceptionsFournisseurs::mouvements()
{
    QList<Carte> liste;
    // Walks everything below the shop and keeps documents by their path, so movements of all
    // articles are counted together.
    for (const DocumentStocke& d : m_serveur->magasin().descendants(projet, boutique))
        if (d.chemin.contains("/mouvements_stock/"))
            liste.append(d.champs);
    return liste;
}

void TestReceptionsFournisseurs::coutDesLignes_data()
{
    QTest::addColumn<double>("ancienneQuantite");
    QTest::addColumn<double>("ancienPrp");
    QTest::addColumn<QList<LigneAchatCharges>>("lignes");
    QTest::addColumn<QList<double>>("charges");
    QTest::addColumn<QList<double>>("prp"); // each line alone on the old stock
    // (10 × 100 + 5 × 130) / 15 = 110.
    QTest::newRow("moyenne pondérée") << 10.0 << 100.0 << QList<LigneAchatCharges>{{5, 130, std::nullopt, {}}}
                                      << QList<double>{0} << QList<double>{110};
    // With nothing in stock the old cost of 100 has no weight, and the new cost is the purchase
    // cost of 130.
    QTest::newRow("ancien stock nul") << 0.0 << 100.0 << QList<LigneAchatCharges>{{5, 130, std::nullopt, {}}}
                                      << QList<double>{0} << QList<double>{130};
    // A negative stock counts as none. Weighted as it stands it would give (-200 + 650) / 3 = 150
    // instead of 130.
    QTest::newRow("ancien stock négatif")
        << -2.0 << 100.0 << QList<LigneAchatCharges>{{5, 130, std::nullopt, {}}} << QList<double>{0}
        << QList<double>{130};
    // The expense of 400 is spread over 4 units: 500 + 400 / 4 = 600.
    QTest::newRow("dépense liée") << 0.0 << 0.0 << QList<LigneAchatCharges>{{4, 500, std::nullopt, {"c400"}}}
                                  << QList<double>{400} << QList<double>{600};
    // A shared expense is split by line value: 200 and 100 out of 300 give 200 and 100. The second
    // line names c300 twice, yet it counts once. Both lines then cost 100 + 100 = 200 a unit.
    QTest::newRow("dépense partagée entre deux lignes")
        << 0.0 << 0.0
        << QList<LigneAchatCharges>{{2, 100, std::nullopt, {"c300"}},
                                    {1, 100, std::nullopt, {"c300", "c300"}}}
        << QList<double>{200, 100} << QList<double>{200, 200};
    // With no value to split by, the lines share equally, 150 each whatever their quantity. Per
    // unit that makes 150 / 2 = 75 and 150 / 1 = 150.
    QTest::newRow("dépense à prix nuls, parts égales")
        << 0.0 << 0.0
        << QList<LigneAchatCharges>{{2, 0, std::nullopt, {"c300"}}, {1, 0, std::nullopt, {"c300"}}}
        << QList<double>{150, 150} << QList<double>{75, 150};
    // An explicit total of 50 wins over the linked 400, and an expense id with no known amount
    // adds 0.
    QTest::newRow("total des charges prioritaire")
        << 0.0 << 0.0
        << QList<LigneAchatCharges>{{1, 100, 50.0, {"c400"}}, {1, 100, std::nullopt, {"inconnue"}}}
        << QList<double>{50, 0} << QList<double>{150, 100};
}

void TestReceptionsFournisseurs::coutDesLignes()
{
    QFETCH(double, ancienneQuantite);
    QFETCH(double, ancienPrp);
    QFETCH(QList<LigneAchatCharges>, lignes);
    QFETCH(QList<double>, charges);
    QFETCH(QList<double>, prp);
    // The expenses are worked out for all lines at once, because one line's share depends on the
    // others. The map has no entry for "inconnue".
    const QList<double> calculees = chargesDirectesParLigne(lignes, {{"c300", 300}, {"c400", 400}});
    // QCOMPARE leaves the function on a mismatch, so the loop below indexes a list already known
    // to match the expected one.
    QCOMPARE(calculees, charges);
    for (int i = 0; i < lignes.size(); ++i) {
        const double cout = CoutEntreeStock::coutUnitaire(lignes[i].quantite, lignes[i].prix, calculees[i]);
        QCOMPARE(CoutEntreeStock::prpPondere(ancienneQuantite, ancienPrp, lignes[i].quantite, cout), prp[i]);
    }
    // A whole amount is stored as an integer value, while a fraction keeps its decimals. The
    // checks on posted documents compare with integers.
    QCOMPARE(montantStocke(110.0), Valeur(110));
    QCOMPARE(montantStocke(2.5), Valeur(2.5));
}

void TestReceptionsFournisseurs::receptionACredit()
{
    ecrire(boutique + "/receptions/r1",
           reception(maintenant(), "credit_fournisseur",
                     Liste{ligne("a1", 5, 130), ligne("a2", 4, 500, "L7", Liste{"c1"})}));

    // The total, the available quantity and the location's quantity must move together, from 10 to
    // 15.
    const Carte s1 = lire(boutique + "/stocks/a1");
    QCOMPARE(s1.valeur("qte_totale"), Valeur(15));
    QCOMPARE(s1.valeur("qte_disponible"), Valeur(15));
    QCOMPARE(s1.valeur("par_emplacement").carte().valeur("E1"), Valeur(15));
    // 15 lifts the stock above the threshold of 12.
    QCOMPARE(s1.valeur("alerte_active"), Valeur(false));
    const Carte s2 = lire(boutique + "/stocks/a2");
    QCOMPARE(s2.valeur("qte_totale"), Valeur(4));
    // 4 units stay under the threshold of 12, so the alert is on.
    QCOMPARE(s2.valeur("alerte_active"), Valeur(true));
    // The delivery note number comes from the reception itself, the other lot fields from its
    // line.
    const Carte lot{{"num_lot", "L7"},
                    {"date_exp", Horodatage::depuisQDateTime(QDateTime(QDate(2027, 5, 31), QTime(0, 0)))},
                    {"numero_bl", "BL-9"},
                    {"qte", 4},
                    {"emplacement_id", "E1"}};
    QCOMPARE(s2.valeur("lots").liste(), Liste{lot});

    const Carte a1 = lire(boutique + "/articles/a1");
    const Carte achat1 = a1.valeur("config_achat").carte();
    // (10 × 100 + 5 × 130) / 15 = 110, and the margin is the selling price less that cost: 200 -
    // 110 = 90.
    QCOMPARE(achat1.valeur("prp_enc"), Valeur(110));
    QCOMPARE(achat1.valeur("prf_enc"), Valeur(110));
    QCOMPARE(achat1.valeur("marge_enc"), Valeur(90));
    QCOMPARE(achat1.valeur("prix_achat_principal_enc"), Valeur(1));
    // The fixture's time is close to the epoch, so this holds only if the posting renewed it.
    QVERIFY(a1.valeur("modif_timestamp").versHorodatage().versQDateTimeUtc() >=
            lire(boutique + "/receptions/r1").valeur("date_reception").versHorodatage().versQDateTimeUtc());
    const Carte achat2 = lire(boutique + "/articles/a2").valeur("config_achat").carte();
    // The linked expense c1 raises the cost to 500 + 400 / 4 = 600, leaving a margin of 1000 - 600
    // = 400.
    QCOMPARE(achat2.valeur("prp_enc"), Valeur(600));
    QCOMPARE(achat2.valeur("marge_enc"), Valeur(400));

    // 5 × 130 + 4 × 500, the expense owed to others.
    QCOMPARE(lire(boutique + "/fournisseurs/f1").valeur("solde_dette_enc"), Valeur(1000 + 2650));

    const QList<Carte> m = mouvements();
    // One movement for each of the two lines; the checks below hold for both, so the order of the
    // list does not matter.
    QCOMPARE(m.size(), 2);
    for (const Carte& c : m) {
        QCOMPARE(c.valeur("type"), Valeur("entree_reception"));
        QCOMPARE(c.valeur("document_lie_id"), Valeur("r1"));
        QCOMPARE(c.valeur("document_type"), Valeur("reception"));
        QCOMPARE(c.valeur("fournisseur_id"), Valeur("f1"));
        QCOMPARE(c.valeur("employe_id"), Valeur("u1"));
        QCOMPARE(c.valeur("emplacement_dest_id"), Valeur("E1"));
        QVERIFY(c.valeur("horodatage").estHorodatage());
    }

    // Rewritten, the reception posts nothing more.
    ecrire(boutique + "/receptions/r1",
           reception(maintenant(), "credit_fournisseur",
                     Liste{ligne("a1", 5, 130), ligne("a2", 4, 500, "L7", Liste{"c1"})}));
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(15));
    QCOMPARE(lire(boutique + "/fournisseurs/f1").valeur("solde_dette_enc"), Valeur(3650));
    QCOMPARE(mouvements().size(), 2);
    // The day's purchases also count the reception once: 2650, without c1, not 5300 after the
    // second write.
    QCOMPARE(achatsDuJour(), Valeur(2650));
}

void TestReceptionsFournisseurs::receptionPayeeSansDette()
{
    // Paid in cash, the reception still adds to the stock and to the day's purchases, 5 × 130 =
    // 650, but the debt stays at 1000.
    ecrire(boutique + "/receptions/r1",
           reception(maintenant(), "liquide_caisse", Liste{ligne("a1", 5, 130)}));
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(15));
    QCOMPARE(lire(boutique + "/fournisseurs/f1").valeur("solde_dette_enc"), Valeur(1000));
    QCOMPARE(achatsDuJour(), Valeur(650));
}

// A service and a vanished article move nothing; the goods line is posted and the debt counts all.
void TestReceptionsFournisseurs::ligneNonPostee()
{
    // The service has its own article document, unlike "disparu", so the two skipped lines cover
    // different cases.
    ecrire(boutique + "/articles/s1", article(0, 100, "service"));
    ecrire(boutique + "/receptions/r1",
           reception(maintenant(), "credit_fournisseur",
                     Liste{ligne("s1", 1, 50), ligne("disparu", 2, 10), ligne("a1", 5, 130)}));
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(15));
    QVERIFY(!m_serveur->magasin().lire(projet, boutique + "/stocks/s1"));
    QVERIFY(!m_serveur->magasin().lire(projet, boutique + "/articles/disparu"));
    // The service line has a price of 50, yet the article's cost stays at 0.
    QCOMPARE(lire(boutique + "/articles/s1").valeur("config_achat").carte().valeur("prp_enc"), Valeur(0));
    QCOMPARE(mouvements().size(), 1);
    QCOMPARE(lire(boutique + "/fournisseurs/f1").valeur("solde_dette_enc"), Valeur(1000 + 50 + 20 + 650));

    // A supplier that no longer exists gets no debt; the stock is still posted.
    ecrire(boutique + "/receptions/r2", [this] {
        // Changes only the supplier id of an otherwise ordinary credit reception, so the missing
        // supplier is the one thing that differs.
        Carte r = reception(maintenant(), "credit_fournisseur", Liste{ligne("a1", 1, 10)});
        r["fournisseur_id"] = "parti";
        return r;
    }());
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(16));
    QVERIFY(!m_serveur->magasin().lire(projet, boutique + "/fournisseurs/parti"));
}

void TestReceptionsFournisseurs::statutDuBonCommande()
{
    const auto statut = [this] { return lire(boutique + "/bons_commande/bc1").valeur("statut"); };
    // 4 of 10 a1 received: the order is partly received.
    ecrire(boutique + "/receptions/r1",
           reception(maintenant(), "liquide_caisse", Liste{ligne("a1", 4, 100)}));
    QCOMPARE(statut(), Valeur("en_cours_reception"));
    const Carte bc = lire(boutique + "/bons_commande/bc1");
    QVERIFY(bc.valeur("modif_timestamp").estHorodatage());
    QCOMPARE(bc.valeur("auteur_id"), Valeur("u9"));
    // Quantities add up over the order's receptions: a1 is now complete, 4 + 6 = 10, but a2 still
    // has 0 of 5, so the status does not change.
    ecrire(boutique + "/receptions/r2",
           reception(maintenant(), "liquide_caisse", Liste{ligne("a1", 6, 100)}));
    QCOMPARE(statut(), Valeur("en_cours_reception"));
    // The last 5 a2 complete every line of the order.
    ecrire(boutique + "/receptions/r3",
           reception(maintenant(), "liquide_caisse", Liste{ligne("a2", 5, 100)}));
    QCOMPARE(statut(), Valeur("receptionne_totalement"));
    // A fully received order is left as it is.
    ecrire(boutique + "/receptions/r4",
           reception(maintenant(), "liquide_caisse", Liste{ligne("a2", 1, 100)}));
    QCOMPARE(statut(), Valeur("receptionne_totalement"));
}

void TestReceptionsFournisseurs::bonCommandeAnnuleInchange()
{
    // Each reception covers the whole order, 10 a1 and 5 a2, so the order's own status is the one
    // thing that keeps it unchanged.
    for (const char* statut : {"annule", "brouillon"}) {
        Carte bc = lire(boutique + "/bons_commande/bc1");
        bc["statut"] = statut;
        ecrire(boutique + "/bons_commande/bc1", bc);
        // A different id per pass, because writing the same reception again would post nothing and
        // prove nothing.
        ecrire(boutique + "/receptions/r-" + QString::fromLatin1(statut),
               reception(maintenant(), "liquide_caisse", Liste{ligne("a1", 10, 100), ligne("a2", 5, 100)}));
        QCOMPARE(lire(boutique + "/bons_commande/bc1").valeur("statut"), Valeur(statut));
    }
}

void TestReceptionsFournisseurs::travailReprisApresArret()
{
    // The server must let go of the document file before a second store opens it.
    m_serveur.reset();
    {
        // Stopped after the reception's commit, before its processing.
        MagasinDocuments::Options o;
        o.fichier = ServeurBackend::fichierDocuments(m_dossier->path());
        MagasinDocuments magasin(o);
        // The selector alone makes the commit record pending work for the reception; no server is
        // there to carry it out.
        magasin.definirSelecteurDeclencheurs(declencheurReceptionsFournisseurs().concerne);
        magasin.valider(projet, {definir(boutique + "/receptions/r1",
                                         reception(magasin.maintenant(), "credit_fournisseur",
                                                   Liste{ligne("a1", 5, 130)}))});
        // Checks that work is really pending. The block then closes the store, so the restarted
        // server can open the same file.
        QVERIFY(magasin.premierDeclencheur());
    }
    // The first start posts the pending reception: 10 + 5 = 15 in stock and 1000 + 650 = 1650
    // owed. The second must find nothing left to do, so the same figures are expected.
    for (int i = 0; i < 2; ++i) {
        demarrer();
        QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(15));
        QCOMPARE(lire(boutique + "/fournisseurs/f1").valeur("solde_dette_enc"), Valeur(1650));
        QCOMPARE(mouvements().size(), 1);
        m_serveur.reset();
    }
}

// Runs the tests without a GUI application. The moc file is included after it because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestReceptionsFournisseurs)
#include "test_receptions_fournisseurs.moc"
