/*
 * Checks how the backend turns sales, credit notes and repayments into one aggregate document per
 * shop and day. A test starts a server on a temporary folder, commits documents straight into its
 * store and reads the aggregate back at once, so the posting is expected to be done when the
 * commit returns. Two tests stop the server, commit through a bare store on the same file and
 * restart, to check that queued work is posted once. A data-driven test compares the before-tax
 * helpers with shared cases.
 */
#include <cmath>

#include <QTemporaryDir>
#include <QTest>

#include "backend/functions/ventes/ht_vente.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/agregats_ventes.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/backend/ecritures_essai.h"
#include "tests/support/cas_ht_vente.h"

namespace
{

// Appended to the shop's path. Its date must stay the day that le5Mars() builds, or the tests
// would look for an aggregate that nothing writes.
const QString jour = QStringLiteral("/agregats_journaliers/2024-03-05");

Horodatage le5Mars(int heure, int minute = 0)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2024, 3, 5), QTime(heure, minute)));
}

// TTC mode with VAT: 2 × 1180 at 18 % less 118 on the line, a 60 service, 118 off the whole.
Carte vente(const char* statut = "validee")
{
    // The a1 line comes to 2 × 1180 − 118 = 2242 with tax and 2242 / 1.18 = 1900 without. The
    // stored total_ttc and base_ht hold these two figures, so the VAT is 2242 − 1900 = 342. The
    // service has a prf_enc of 10: if it were counted as a cost, cogs_enc would be 810 instead of
    // 800.
    return Carte{{"statut", statut},
                 {"date", le5Mars(23, 59)},
                 {"avec_tva", true},
                 {"mode_prix", "ttc"},
                 {"remise_globale", 118},
                 {"base_ht", 1900},
                 {"total_ttc", 2242},
                 {"lignes", Liste{Carte{{"article_id", "a1"},
                                        {"type", "physique"},
                                        {"prix_unitaire", 1180},
                                        {"qte", 2},
                                        {"remise_ligne", 118},
                                        {"taux_tva", 18},
                                        {"prf_enc", 400}},
                                  Carte{{"article_id", "s1"},
                                        {"type", "service"},
                                        {"prix_unitaire", 60},
                                        {"qte", 1},
                                        {"taux_tva", 0},
                                        {"prf_enc", 10}}}}};
}

} // namespace

class TestAgregatsVentes final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void casPartagesAvecLApplication_data();
    void casPartagesAvecLApplication();
    void venteValideePosteeUneFois();
    void baseCalculeeSansBaseHt();
    void annulationRetireLesMontants();
    void conflitPuisRevalidation();
    void travailReprisApresArret();
    void avoirEmis();
    void remboursementCreance();
    void montantMalTypeSansAgregat();

private:
    void demarrer();
    // An empty optional means that the document does not exist, which is how tests assert that no
    // aggregate was written.
    std::optional<Carte> lire(const QString& chemin)
    {
        const auto d = m_serveur->magasin().lire(projet, chemin);
        return d ? std::optional<Carte>(d->champs) : std::nullopt;
    }
    void ecrire(const QString& chemin, const Carte& champs)
    {
        m_serveur->magasin().valider(projet, {definir(chemin, champs)});
    }

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<ServeurBackend> m_serveur;
};

void TestAgregatsVentes::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    demarrer();
    // The backend refuses a sale beyond the stock.
    ecrire(boutique + "/stocks/a1", Carte{{"qte_totale", 100}, {"qte_disponible", 100}});
}

void TestAgregatsVentes::cleanup()
{
    // The server goes first because QTemporaryDir deletes the folder in its destructor, and the
    // database in it must be closed by then.
    m_serveur.reset();
    m_dossier.reset();
}

void TestAgregatsVentes::demarrer()
{
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier->path();
    // A test may call this again to restart over the same data, but must reset m_serveur first:
    // the new server is built before the assignment destroys the old one, so both would otherwise
    // have the folder open together.
    m_serveur = std::make_unique<ServeurBackend>(o);
    m_serveur->demarrer();
}

void TestAgregatsVentes::casPartagesAvecLApplication_data()
{
    // Only an index goes through the table. The test calls casHtVente() again and picks that
    // position, so the list must come back in the same order.
    QTest::addColumn<int>("indice");
    const QList<CasHtVente> cas = casHtVente();
    for (int i = 0; i < cas.size(); ++i)
        QTest::newRow(cas[i].nom) << i;
}

void TestAgregatsVentes::casPartagesAvecLApplication()
{
    QFETCH(int, indice);
    const CasHtVente c = casHtVente()[indice];
    double lignes = 0;
    for (const Valeur& l : c.vente.valeur("lignes").liste())
        lignes += ht_vente::htDeLigne(l.carte(), c.vente).versReel();
    QVERIFY(std::fabs(lignes - c.htDesLignes) < 1e-9);
    QVERIFY(std::fabs(ht_vente::remiseGlobaleHt(c.vente).versReel() - c.remiseGlobale) < 1e-9);
    QVERIFY(std::fabs(ht_vente::remisesLignesHt(c.vente).versReel() - c.remisesLignes) < 1e-9);
}

// Stored at 23:59 on the 5th, the sale counts on that day; rewritten, it adds nothing more.
void TestAgregatsVentes::venteValideePosteeUneFois()
{
    ecrire(boutique + "/ventes/v1", vente());
    // Rewriting a sale that is already validated, here with a print flag added, must not post it
    // again: ca_enc would be 3800 and nb_ventes 2.
    Carte imprimee = vente();
    imprimee.inserer("imprime", true);
    ecrire(boutique + "/ventes/v1", imprimee);
    const Carte a = lire(boutique + jour).value();
    // The stored base_ht is taken as it is. Worked out from the lines it would be 1900 + 60 −
    // 100.47, about 1859.53.
    QCOMPARE(a.valeur("ca_enc"), Valeur(1900));
    QCOMPARE(a.valeur("cogs_enc"), Valeur(800));
    QCOMPARE(a.valeur("nb_ventes"), Valeur(1));
    // 100 off the line; the 118 off the whole spread over 2242 at 18 % and 60 at 0 %.
    const double remiseGlobale = (118.0 * 2242 / 2302) / 1.18 + 118.0 * 60 / 2302;
    QVERIFY(std::fabs(a.valeur("remises_enc").versReel() - (100 + remiseGlobale)) < 1e-9);
    QCOMPARE(a.valeur("tva_collectee_enc"), Valeur(342));
    QVERIFY(!a.contient("avoirs_emis_enc"));
}

// Without base_ht: the lines' HT less the global discount; without VAT, no collected VAT.
void TestAgregatsVentes::baseCalculeeSansBaseHt()
{
    Carte v = vente();
    v.retirer("base_ht");
    v["avec_tva"] = false;
    ecrire(boutique + "/ventes/v1", v);
    const Carte a = lire(boutique + jour).value();
    // Without VAT the prices count at face value: 2 × 1180 − 118 + 60 = 2302 for the lines, less
    // 118 on the whole gives 2184. The discounts are then 118 + 118 = 236.
    QCOMPARE(a.valeur("ca_enc"), Valeur(2184));
    QCOMPARE(a.valeur("remises_enc"), Valeur(236));
    QVERIFY(!a.contient("tva_collectee_enc"));
}

// Cancelling subtracts what the validation added, so the aggregate stays in place with zeros
// instead of being deleted. remises_enc needs a tolerance because it was a fractional sum.
void TestAgregatsVentes::annulationRetireLesMontants()
{
    ecrire(boutique + "/ventes/v1", vente());
    ecrire(boutique + "/ventes/v1", vente("annulee"));
    const Carte a = lire(boutique + jour).value();
    QCOMPARE(a.valeur("ca_enc"), Valeur(0));
    QCOMPARE(a.valeur("cogs_enc"), Valeur(0));
    QCOMPARE(a.valeur("nb_ventes"), Valeur(0));
    QVERIFY(std::fabs(a.valeur("remises_enc").versReel()) < 1e-9);
    QCOMPARE(a.valeur("tva_collectee_enc"), Valeur(0));
    // A sale cancelled again, or never validated, takes nothing more.
    ecrire(boutique + "/ventes/v1", vente("annulee"));
    ecrire(boutique + "/ventes/v2", vente("annulee"));
    QCOMPARE(lire(boutique + jour)->valeur("nb_ventes"), Valeur(0));
}

void TestAgregatsVentes::conflitPuisRevalidation()
{
    ecrire(boutique + "/ventes/v1", vente("conflit_stock"));
    QVERIFY(!lire(boutique + jour));
    ecrire(boutique + "/ventes/v1", vente());
    QCOMPARE(lire(boutique + jour)->valeur("nb_ventes"), Valeur(1));
}

void TestAgregatsVentes::travailReprisApresArret()
{
    m_serveur.reset();
    {
        // Stopped after the sale's commit, before its posting.
        MagasinDocuments::Options o;
        o.fichier = ServeurBackend::fichierDocuments(m_dossier->path());
        MagasinDocuments magasin(o);
        // The selector tells the bare store which writes to queue for a trigger; without it the
        // restart would find no work. premierDeclencheur() then confirms that a trigger is
        // waiting.
        magasin.definirSelecteurDeclencheurs(declencheurAgregatsVentes().concerne);
        magasin.valider(projet, {definir(boutique + "/ventes/v1", vente())});
        QVERIFY(magasin.premierDeclencheur());
    }
    demarrer();
    QCOMPARE(lire(boutique + jour)->valeur("ca_enc"), Valeur(1900));
    // The second restart checks that finished work has left the queue: posted again, the sale
    // would count for 3800.
    m_serveur.reset();
    demarrer();
    QCOMPARE(lire(boutique + jour)->valeur("ca_enc"), Valeur(1900));
    QCOMPARE(lire(boutique + jour)->valeur("nb_ventes"), Valeur(1));
}

// A credit note counts on its creation day, once; one without a creation timestamp counts nowhere.
void TestAgregatsVentes::avoirEmis()
{
    const Carte avoir{{"montant_enc", 250.5}, {"date_creation", le5Mars(9)}};
    ecrire(boutique + "/avoirs/av1", avoir);
    // Using part of the credit note rewrites the document but issues nothing new. Counted twice it
    // would give 501, and counting av2 as well would add 40.
    Carte utilise = avoir;
    utilise["montant_utilise_enc"] = 100;
    ecrire(boutique + "/avoirs/av1", utilise);
    ecrire(boutique + "/avoirs/av2", Carte{{"montant_enc", 40}});
    const Carte a = lire(boutique + jour).value();
    QCOMPARE(a.valeur("avoirs_emis_enc"), Valeur(250.5));
    QVERIFY(!a.contient("nb_ventes"));
}

// A repayment counts once on the day of its date, also when the backend stopped before posting it;
// adding its receipt's address later adds nothing.
void TestAgregatsVentes::remboursementCreance()
{
    const QString chemin = boutique + "/clients/c1/remboursements_creance/r1";
    const Carte remboursement{{"montant_enc", 1500}, {"mode", "especes"}, {"date", le5Mars(18)}};
    m_serveur.reset();
    {
        MagasinDocuments::Options o;
        o.fichier = ServeurBackend::fichierDocuments(m_dossier->path());
        MagasinDocuments magasin(o);
        magasin.definirSelecteurDeclencheurs(declencheurAgregatsVentes().concerne);
        magasin.valider(projet, {definir(boutique + "/clients/c1", Carte{{"solde_creance_enc", 500}}),
                                 definir(chemin, remboursement)});
        QVERIFY(magasin.premierDeclencheur());
    }
    demarrer();
    QCOMPARE(lire(boutique + jour)->valeur("remboursements_creance_enc"), Valeur(1500));
    Carte avecRecu = remboursement;
    avecRecu["pdf_url"] = "https://recu";
    ecrire(chemin, avecRecu);
    // A second repayment on the same day is added to the first: 1500 + 20.5 = 1520.5. Counting the
    // rewritten r1 again would give 3020.5.
    ecrire(boutique + "/clients/c1/remboursements_creance/r2",
           Carte{{"montant_enc", 20.5}, {"date", le5Mars(8)}});
    m_serveur.reset();
    demarrer();
    const Carte a = lire(boutique + jour).value();
    QCOMPARE(a.valeur("remboursements_creance_enc"), Valeur(1520.5));
    QCOMPARE(a.cles(), QStringList{"remboursements_creance_enc"});
}

// A text in base_ht posts no aggregate, and the sale's stock is still taken.
void TestAgregatsVentes::montantMalTypeSansAgregat()
{
    // Replaces the 100 units set by init(), so the 2 units sold leave 6. The bad amount must stop
    // the aggregate only, not the other effects of the sale.
    ecrire(boutique + "/stocks/a1", Carte{{"qte_totale", 8}, {"qte_disponible", 8}});
    Carte v = vente();
    v["base_ht"] = "1900";
    ecrire(boutique + "/ventes/v1", v);
    QVERIFY(!lire(boutique + jour));
    QCOMPARE(lire(boutique + "/stocks/a1")->valeur("qte_totale"), Valeur(6));
}

// Generates a main() with a QCoreApplication and no GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAgregatsVentes)
#include "test_agregats_ventes.moc"
