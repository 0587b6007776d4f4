#include <QTemporaryDir>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "backend/triggers/sorties_stock_ventes.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

const QString projet = QStringLiteral("talvo-essai");
const QString boutique = QStringLiteral("boutiques/b1");

Ecriture definir(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    return e;
}

// L12 holds 5 and 3 are outside lots at E3.
Carte stock()
{
    return Carte{{"qte_totale", 8},
                 {"qte_disponible", 8},
                 {"qte_reservee", 0},
                 {"lots", Liste{Carte{{"num_lot", "L12"}, {"emplacement_id", "E3"}, {"qte", 5}}}},
                 {"par_emplacement", Carte{{"E3", 8}}}};
}

Valeur part(Valeur numLot, int quantite)
{
    return Carte{
        {"emplacement_id", "E3"}, {"num_lot", numLot}, {"quantite", quantite}, {"date_expiration", nullptr}};
}

// 2 units: 1 from L12 and 1 lot-less, at E3.
Carte vente(const char* livraison = "livre", const char* statut = "validee")
{
    return Carte{{"statut", statut},
                 {"statut_livraison", livraison},
                 {"employe_id", "u1"},
                 {"lignes", Liste{Carte{{"article_id", "a1"},
                                        {"type", "physique"},
                                        {"qte", 2},
                                        {"repartition", Liste{part("L12", 1), part(nullptr, 1)}}}}}};
}

} // namespace

class TestSortiesStockVentes final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void venteLivree();
    void venteReservee();
    void combinaisonEtLotEpuise();
    void alerteAuSeuil();
    void conflitPuisRevalidation();
    void travailReprisApresArret();
    void annulationRendLeStock();
    void annulationReserveeEtLocation();
    void livraisonDuReserve();

private:
    void demarrer();
    Carte lire(const QString& chemin) { return m_serveur->magasin().lire(projet, chemin).value().champs; }
    void ecrire(const QString& chemin, const Carte& champs)
    {
        m_serveur->magasin().valider(projet, {definir(chemin, champs)});
    }
    QList<Carte> mouvements();

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<ServeurBackend> m_serveur;
};

void TestSortiesStockVentes::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    demarrer();
    ecrire(boutique + "/stocks/a1", stock());
}

void TestSortiesStockVentes::cleanup()
{
    m_serveur.reset();
    m_dossier.reset();
}

void TestSortiesStockVentes::demarrer()
{
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier->path();
    m_serveur = std::make_unique<ServeurBackend>(o);
    m_serveur->demarrer();
}

QList<Carte> TestSortiesStockVentes::mouvements()
{
    QList<Carte> liste;
    for (const DocumentStocke& d : m_serveur->magasin().descendants(projet, boutique))
        if (d.chemin.contains("/mouvements_stock/"))
            liste.append(d.champs);
    return liste;
}

void TestSortiesStockVentes::venteLivree()
{
    ecrire(boutique + "/ventes/v1", vente());
    const Carte s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("lots").liste().front().carte().valeur("qte"), Valeur(4));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(6));
    QCOMPARE(s.valeur("qte_totale"), Valeur(6));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(6));
    QVERIFY(s.valeur("derniere_sortie").estHorodatage());
    QCOMPARE(s.valeur("alerte_active"), Valeur(false));
    const QList<Carte> m = mouvements();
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

// A good and a service in one combination: only the good moves. A share its lot no longer holds
// takes what the lot has; the lot stays at 0.
void TestSortiesStockVentes::combinaisonEtLotEpuise()
{
    ecrire(boutique + "/stocks/serv", stock());
    const Carte v{
        {"statut", "validee"},
        {"employe_id", "u1"},
        {"lignes", Liste{Carte{{"article_id", "menu"},
                               {"type", "combinaison"},
                               {"qte", 1},
                               {"repartition", Liste{}},
                               {"composants_repartition", Liste{Carte{{"article_composant_id", "a1"},
                                                                      {"quantite_totale", 7},
                                                                      {"est_service", false},
                                                                      {"repartition", Liste{part("L12", 7)}}},
                                                                Carte{{"article_composant_id", "serv"},
                                                                      {"quantite_totale", 1},
                                                                      {"est_service", true},
                                                                      {"repartition", Liste{}}}}}}}}};
    ecrire(boutique + "/ventes/v1", v);
    const Carte s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("lots").liste().front().carte().valeur("qte"), Valeur(0));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(1));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(1));
    QCOMPARE(lire(boutique + "/stocks/serv"), stock());
    QCOMPARE(mouvements().size(), 1);
}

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

void TestSortiesStockVentes::conflitPuisRevalidation()
{
    ecrire(boutique + "/ventes/v1", vente("livre", "conflit_stock"));
    QCOMPARE(lire(boutique + "/stocks/a1"), stock());
    ecrire(boutique + "/ventes/v1", vente());
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(6));
    QCOMPARE(mouvements().size(), 2);
}

void TestSortiesStockVentes::travailReprisApresArret()
{
    m_serveur.reset();
    {
        // Stopped after the sale's commit, before its posting.
        MagasinDocuments::Options o;
        o.fichier = ServeurBackend::fichierDocuments(m_dossier->path());
        MagasinDocuments magasin(o);
        magasin.definirSelecteurDeclencheurs(declencheurSortiesStockVentes().concerne);
        magasin.valider(projet, {definir(boutique + "/ventes/v1", vente())});
        QVERIFY(magasin.premierDeclencheur());
    }
    demarrer();
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(6));
    QCOMPARE(mouvements().size(), 2);
    m_serveur.reset();
    demarrer();
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_totale"), Valeur(6));
    QCOMPARE(mouvements().size(), 2);
}

// Cancelled, the sale gives its two shares back; the emptied lot L12 had gone and is recreated.
void TestSortiesStockVentes::annulationRendLeStock()
{
    Carte v = vente();
    Liste lignes = v.valeur("lignes").liste();
    Carte ligne = lignes.front().carte();
    ligne["repartition"] = Liste{Valeur(Carte{{"emplacement_id", "E3"},
                                              {"num_lot", "L12"},
                                              {"quantite", 1},
                                              {"date_expiration", qint64(1780000000000)},
                                              {"num_serie", nullptr}}),
                                 part(nullptr, 1)};
    lignes[0] = ligne;
    v["lignes"] = lignes;
    ecrire(boutique + "/ventes/v1", v);
    ecrire(boutique + "/stocks/a1", Carte{{"qte_totale", 6},
                                          {"qte_disponible", 6},
                                          {"lots", Liste{}},
                                          {"par_emplacement", Carte{{"E3", 6}}}});
    Carte annulee = v;
    annulee["statut"] = "annulee";
    ecrire(boutique + "/ventes/v1", annulee);
    const Carte s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("qte_totale"), Valeur(8));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(8));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(8));
    const Liste lots = s.valeur("lots").liste();
    QCOMPARE(lots.size(), std::size_t(1));
    QCOMPARE(lots.front().carte().valeur("num_lot"), Valeur("L12"));
    QCOMPARE(lots.front().carte().valeur("qte"), Valeur(1));
    QCOMPARE(lots.front().carte().valeur("emplacement_id"), Valeur("E3"));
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
    QCOMPARE(lire(boutique + "/stocks/a1").valeur("qte_reservee"), Valeur(3));
    Carte annulee = v;
    annulee["statut"] = "annulee";
    ecrire(boutique + "/ventes/v1", annulee);
    const Carte s = lire(boutique + "/stocks/a1");
    QCOMPARE(s.valeur("qte_reservee"), Valeur(1));
    QCOMPARE(s.valeur("qte_disponible"), Valeur(7));
    QCOMPARE(s.valeur("qte_totale"), Valeur(8));
    QCOMPARE(s.valeur("par_emplacement").carte().valeur("E3"), Valeur(7));
    QCOMPARE(s.valeur("lots").liste().front().carte().valeur("qte"), Valeur(5));
    QVERIFY(mouvements().isEmpty());

    ecrire(boutique + "/ventes/v2", vente("livre", "conflit_stock"));
    Carte conflitAnnule = vente("livre", "annulee");
    ecrire(boutique + "/ventes/v2", conflitAnnule);
    QCOMPARE(lire(boutique + "/stocks/a1"), s);
}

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

QTEST_GUILESS_MAIN(TestSortiesStockVentes)
#include "test_sorties_stock_ventes.moc"
