/*
 * Stores quotes and client orders through their repositories against a running test backend, then
 * reads the raw documents back to check fields, totals, numbers and authors. The fixture is built
 * once and lives through all cases, while each case gets a new shop, the same fixed device clock
 * and a new container that hands out the repositories. A case usually creates a document through a
 * helper, changes it through repository calls under made-up user ids, and compares the stored maps
 * before and after. Some cases write straight to the backend to set up counters or fields that the
 * create calls do not fill.
 */
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/bon_commande_client_repository.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/domain/finance/calcul_tva.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/attente_cloud.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace
{
// The device id given to the app before each case; the stored quote is expected to carry it in
// appareil_id.
const QString appareil = QStringLiteral("5c4d3e2f-1a0b-4c9d-8e7f-6a5b4c3d2e1f");
// Local time, as no zone is given. It feeds the device clock alone; the backend has a clock of its
// own, which gives the year in the quote numbers.
const QDateTime maintenant(QDate(2026, 3, 2), QTime(9, 30));

// Serves quotes and orders alike. Mind the order of the arguments: quantity before price, then the
// rate, then the line discount. All four have the same type, so a swap compiles and merely changes
// the totals.
AppLigneDocumentVente
ligne(const QString& article, Nombre qte, Nombre prix, Nombre taux = 0, Nombre remise = 0)
{
    AppLigneDocumentVente l;
    l.articleId = article;
    l.nomArticle = QStringLiteral("Article ") + article;
    l.refArticle = QStringLiteral("R-") + article;
    l.qte = qte;
    l.prixUnitaire = prix;
    l.remiseLigne = remise;
    l.tauxTva = taux;
    return l;
}

// The year of the server's clock, the numbers' year.
QString annee(const HorlogeServeur& serveur)
{
    return QString::number(serveur.aujourdhui().year());
}
} // namespace

// Quotes and client orders stored, changed and followed against the real backend, in a new shop of the
// owner for each case.
class TestDevisRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void devisSansTva();
    void devisAvecDeuxTaux();
    void modeInconnuSansAppel();
    void modificationEtStatutsDuDevis();
    void fluxDuDevis();

    void numerotationBcClient_data();
    void numerotationBcClient();
    void bcClientReponsePerdue();
    void modificationEtStatutsDuBcClient();

private:
    // Both accessors read through the container, so they can be called only between init and
    // cleanup; outside of that the pointer is null.
    DevisRepository& devis() { return *m_conteneur->lire(devisRepositoryProvider); }
    BonCommandeClientRepository& bons() { return *m_conteneur->lire(bonCommandeClientRepositoryProvider); }
    QString creerDevis(QList<AppLigneDevis> lignes, Nombre remise, bool avecTva, const QString& mode);
    void creerBon(const QString& id, bool avecTva = false, const QString& mode = QStringLiteral("ht"));

    // The container holds a pointer to the clock and the fixture's database. It is declared last
    // so that it is destroyed first, while both still exist.
    std::unique_ptr<FixtureRejeu> m_f;
    HorlogeFixe m_horloge{maintenant};
    std::unique_ptr<Conteneur> m_conteneur;
};

void TestDevisRepository::initTestCase()
{
    // Both calls come before the fixture is built, so that any standard path resolved from then on
    // lies in the test location, under an application name of this test's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_devis_repository"));
    m_f = std::make_unique<FixtureRejeu>();
}

void TestDevisRepository::init()
{
    // A new shop has no counters and no documents yet, which is why several cases can each expect
    // number 0001 and collections holding just their own document.
    m_f->nouvelleBoutique();
    // The clock object outlives the case, so it is set back here rather than relied on to be
    // unchanged.
    m_horloge.fixer(Horodatage::depuisQDateTime(maintenant));
    AppareilIdService::definirPourTests(appareil);
    // The container is built after the shop, the clock and the device id are in place. Its two
    // overrides make the repositories use the fixture's database and the fixed clock instead of
    // the app's own.
    m_conteneur = std::make_unique<Conteneur>(
        std::vector<Surcharge>{appDatabaseProvider.surchargerParValeur(m_f->database()),
                               horlogeProvider.surchargerParValeur(&m_horloge)});
}

void TestDevisRepository::cleanup()
{
    // Drops the repositories with their container, while the fixture stays for the next case.
    m_conteneur.reset();
}

QString
TestDevisRepository::creerDevis(QList<AppLigneDevis> lignes, Nombre remise, bool avecTva, const QString& mode)
{
    // Client c1, no expiry date and a note padded with blanks are the same for every quote made
    // here; the blanks let a case check that the note is stored trimmed. Returns the id of the new
    // quote.
    return attendre(devis().creerDevis(m_f->uid(), m_f->boutique(), QStringLiteral("c1"), std::move(lignes),
                                       remise, avecTva, mode, 0, std::nullopt,
                                       QStringLiteral("  À livrer  ")));
}

void TestDevisRepository::creerBon(const QString& id, bool avecTva, const QString& mode)
{
    // The caller chooses the order's id, unlike a quote's, and so can save the same order twice.
    // The line is fixed at 2 × 1500 with a rate of 19.25, which counts only when avecTva is set.
    attendre(bons().creerBonCommandeClient(m_f->uid(), avecTva, m_f->boutique(), QStringLiteral("c1"), 0,
                                           std::nullopt, id, {ligne(QStringLiteral("a1"), 2, 1500, 19.25)},
                                           mode, std::nullopt, 0));
}

void TestDevisRepository::devisSansTva()
{
    // VAT is off, yet the first line has a rate and the mode says "ttc". Both must be ignored: the
    // checks below expect mode "ht", a VAT amount of 0 and no rate groups.
    const QString id =
        creerDevis({ligne(QStringLiteral("a1"), 2, 1500, 19.25, 100), ligne(QStringLiteral("a2"), 1.5, 1000)},
                   200, false, QStringLiteral("ttc"));
    const Carte d = *m_f->lire(QStringLiteral("devis/") + id);
    // The lists are compared in order, so a field added, dropped, renamed or moved in the stored
    // quote makes this fail.
    QCOMPARE(d.cles(), (QStringList{"numero_devis", "client_id",      "statut",        "date_expiration",
                                    "lignes",       "remise_globale", "total_ht",      "total_ttc",
                                    "base_ht",      "montant_tva",    "tva_par_taux",  "mode_prix",
                                    "avec_tva",     "notes",          "pdf_url",       "converti_en",
                                    "appareil_id",  "auteur_id",      "date_creation", "modif_timestamp"}));
    QCOMPARE(d.valeur("numero_devis"),
             Valeur(QStringLiteral("DEV-%1-0001").arg(annee(m_f->backend().horlogeDocuments()))));
    QCOMPARE(d.valeur("statut"), Valeur("brouillon"));
    QCOMPARE(d.valeur("date_expiration"), Valeur());
    QCOMPARE(d.valeur("mode_prix"), Valeur("ht"));
    QCOMPARE(d.valeur("avec_tva"), Valeur(false));
    QCOMPARE(d.valeur("montant_tva"), Valeur(0));
    QCOMPARE(d.valeur("tva_par_taux"), Valeur(Liste{}));
    // Lines: 2 × 1500 − 100 = 2900 and 1.5 × 1000 = 1500, together 4400. The global discount of
    // 200 is not yet taken off total_ht; it brings total_ttc to 4200.
    QCOMPARE(d.valeur("total_ht").versReel(), 4400.0);
    QCOMPARE(d.valeur("total_ttc").versReel(), 4200.0);
    // Without VAT the base is what the client pays, so it is the discounted 4200 and not the 4400
    // of total_ht.
    QCOMPARE(d.valeur("base_ht"), d.valeur("total_ttc"));
    QCOMPARE(d.valeur("remise_globale"), Valeur(200));
    QCOMPARE(d.valeur("notes"), Valeur("À livrer"));
    QCOMPARE(d.valeur("appareil_id"), Valeur(appareil));
    QCOMPARE(d.valeur("auteur_id"), Valeur(m_f->uid()));
    // Created with the device clock; a later status change carries the server's time.
    QCOMPARE(d.valeur("date_creation"), Valeur(m_horloge.maintenant()));
    QCOMPARE(d.valeur("modif_timestamp"), Valeur(m_horloge.maintenant()));
    // Another user makes the change, so that the check on auteur_id can tell the last writer from
    // the creator.
    attendre(devis().changerStatut(QStringLiteral("u2"), m_f->boutique(), id, QStringLiteral("envoye")));
    const Carte envoye = *m_f->lire(QStringLiteral("devis/") + id);
    const QDateTime serveur = envoye.valeur("modif_timestamp").versHorodatage().versQDateTimeLocale();
    // The margin of 60 seconds covers the time that passes between the write and this check.
    QVERIFY(qAbs(serveur.secsTo(m_f->backend().horlogeDocuments().maintenant().versQDateTimeLocale())) < 60);
    QCOMPARE(envoye.valeur("statut"), Valeur("envoye"));
    QCOMPARE(envoye.valeur("auteur_id"), Valeur("u2"));
    QCOMPARE(envoye.valeur("date_creation"), d.valeur("date_creation"));

    // Reads the raw map back through the entity. The amounts are compared as text, so 1.5 must
    // come back exactly and whole amounts without decimals; the first line's subtotal is again 2 ×
    // 1500 − 100 = 2900.
    const AppDevis relu = AppDevis::depuisFirestore(id, envoye);
    QCOMPARE(relu.lignes.size(), 2);
    QCOMPARE(relu.lignes[1].qte.texte(), QStringLiteral("1.5"));
    QCOMPARE(relu.lignes[0].sousTotal().texte(), QStringLiteral("2900"));
    QCOMPARE(relu.remiseGlobale.texte(), QStringLiteral("200"));
}

void TestDevisRepository::devisAvecDeuxTaux()
{
    // Gross amounts before the global discount: 2 × 11925 = 23850 at 19.25, and 3 × 1055 − 65 =
    // 3100 at 5.5. The higher rate is put first on purpose of the check on group order below.
    const QList<AppLigneDevis> lignes{ligne(QStringLiteral("a1"), 2, 11925, 19.25),
                                      ligne(QStringLiteral("a2"), 3, 1055, 5.5, 65)};
    const QString id = creerDevis(lignes, 1000, true, QStringLiteral("ttc"));
    const Carte d = *m_f->lire(QStringLiteral("devis/") + id);
    QCOMPARE(d.valeur("mode_prix"), Valeur("ttc"));
    QCOMPARE(d.valeur("avec_tva"), Valeur(true));
    const Liste groupes = d.valeur("tva_par_taux").liste();
    QCOMPARE(groupes.size(), std::size_t(2));
    // The groups are stored by rising rate, not in the order of the lines: 5.5 comes first
    // although its line is the second.
    QCOMPARE(groupes[0].carte().valeur("taux"), Valeur(5.5));
    QCOMPARE(groupes[1].carte().valeur("taux"), Valeur(19.25));
    // The discount spread over the groups as the money core spreads it.
    const ResultatTotaux attendu =
        calculerTotaux(true, 0, {{11925, 2, 0, 19.25}, {1055, 3, 65, 5.5}}, QStringLiteral("ttc"), 1000);
    // The expected result comes from calculerTotaux, called with the same two lines. Its entries
    // are written price, quantity, discount, rate, another order than in ligne, so a changed line
    // must be edited in both places.
    QCOMPARE(d.valeur("tva_par_taux"), Valeur(attendu.parTauxMaps()));
    QCOMPARE(d.valeur("total_ttc"), attendu.totalTtc.versValeur());
    QCOMPARE(d.valeur("base_ht"), attendu.baseHt.versValeur());
    QCOMPARE(d.valeur("montant_tva"), attendu.montantTva.versValeur());
}

void TestDevisRepository::modeInconnuSansAppel()
{
    // VAT is on here because the mode is set aside when it is off. QFAIL is reached only when no
    // exception comes, and it leaves the function, so the checks after the block run only once the
    // mode has been refused.
    try {
        creerDevis({ligne(QStringLiteral("a1"), 1, 100, 19.25)}, 0, true, QStringLiteral("xx"));
        QFAIL("création acceptée");
    } catch (const CalculTvaException& e) {
        QCOMPARE(e.message(), QStringLiteral("Mode de prix inconnu : xx"));
    }
    // No number was drawn and nothing stored.
    QVERIFY(!m_f->lire(QStringLiteral("compteurs/devis")));
    QVERIFY(m_f->collection(QStringLiteral("devis")).isEmpty());
}

void TestDevisRepository::modificationEtStatutsDuDevis()
{
    const QString id = creerDevis({ligne(QStringLiteral("a1"), 1, 100)}, 0, false, QStringLiteral("ht"));
    // Adds signature fields, which the quote does not get at creation, by reading the whole stored
    // map, extending it and writing it back. They are there to prove that a later edit keeps them.
    m_f->ecrireDirectement(QStringLiteral("devis/") + id, [&] {
        Carte c = *m_f->lire(QStringLiteral("devis/") + id);
        c.inserer("signature_url", "https://x/signature.png");
        c.inserer("signature_date", Horodatage::depuisQDateTime(maintenant));
        return c;
    }());
    // Each step uses a different user id, so the auteur_id checks show which call wrote last. The
    // draft goes to "accepte" without passing through "envoye", which the repository lets through.
    attendre(devis().changerStatut(QStringLiteral("u2"), m_f->boutique(), id, QStringLiteral("accepte")));
    attendre(devis().marquerConverti(QStringLiteral("u3"), m_f->boutique(), id, QStringLiteral("v1"),
                                     QStringLiteral("vente")));
    const Carte avantPdf = *m_f->lire(QStringLiteral("devis/") + id);
    QCOMPARE(avantPdf.valeur("auteur_id"), Valeur("u3"));
    QCOMPARE(avantPdf.valeur("converti_en"), Valeur(Carte{{"type", "vente"}, {"id", "v1"}}));
    attendre(devis().enregistrerPdfUrl(m_f->boutique(), id, QStringLiteral("https://x/devis.pdf")));
    const Carte avant = *m_f->lire(QStringLiteral("devis/") + id);
    QCOMPARE(avant.valeur("pdf_url"), Valeur("https://x/devis.pdf"));
    // Saving the PDF address is not counted as an edit: the time and the author of the conversion
    // by u3 stay as they were.
    QCOMPARE(avant.valeur("modif_timestamp"), avantPdf.valeur("modif_timestamp"));
    QCOMPARE(avant.valeur("auteur_id"), Valeur("u3"));

    const QDateTime validite(QDate(2026, 4, 1), QTime(0, 0));
    // The edit replaces client, lines, discount, expiry and note. The note is nothing but blanks
    // and must end up as null, not as an empty text.
    attendre(devis().modifierDevis(QStringLiteral("u4"), m_f->boutique(), id, QStringLiteral("c2"),
                                   {ligne(QStringLiteral("a2"), 3, 250)}, 50, false, QStringLiteral("ht"), 0,
                                   validite, QStringLiteral("   ")));
    Carte apres = *m_f->lire(QStringLiteral("devis/") + id);
    // What an edit must leave alone: the number, the state, the creation date and everything
    // attached to the quote since. Losing one of these would break its link to the PDF, the
    // signature or the sale.
    for (const char* garde : {"numero_devis", "statut", "date_creation", "pdf_url", "converti_en",
                              "signature_url", "signature_date"})
        QCOMPARE(apres.valeur(QString::fromLatin1(garde)), avant.valeur(QString::fromLatin1(garde)));
    QCOMPARE(apres.valeur("client_id"), Valeur("c2"));
    // 3 × 250 = 750, less the new discount of 50, gives 700; nothing of the old line of 100
    // remains.
    QCOMPARE(apres.valeur("total_ttc").versReel(), 700.0);
    QCOMPARE(apres.valeur("notes"), Valeur());
    QCOMPARE(apres.valeur("auteur_id"), Valeur("u4"));
    QCOMPARE(apres.valeur("date_expiration"), Valeur(Horodatage::depuisQDateTime(validite)));

    // Edits again with no lines and no expiry date, to see the date set just before being cleared.
    attendre(devis().modifierDevis(QStringLiteral("u4"), m_f->boutique(), id, QStringLiteral("c2"), {}, 0,
                                   false, QStringLiteral("ht"), 0, std::nullopt, std::nullopt));
    apres = *m_f->lire(QStringLiteral("devis/") + id);
    QCOMPARE(apres.valeur("date_expiration"), Valeur());
    // The key must still be there with a null value. The comparison above looks at the value
    // alone, so this line tells a cleared date from a removed field.
    QVERIFY(apres.contient("date_expiration"));
}

void TestDevisRepository::fluxDuDevis()
{
    Recu<std::optional<AppDevis>> unique;
    // Watching an id that does not exist must still deliver a value, an empty optional, so that a
    // listener can tell "absent" from "not answered yet".
    unique.ecouter(devis().ecouterDevisUnique(m_f->boutique(), QStringLiteral("d-x")));
    QTRY_VERIFY(!unique.valeurs.empty());
    QVERIFY(!unique.dernier());
    Recu<QList<AppDevis>> tous;
    // The list is watched before the quote is created, so the quote has to arrive through the open
    // stream. An empty list may come first, hence the wait for a size of 1.
    tous.ecouter(devis().ecouterDevis(m_f->boutique()));
    const QString id = creerDevis({ligne(QStringLiteral("a1"), 1, 100)}, 0, false, QStringLiteral("ht"));
    QTRY_VERIFY(!tous.valeurs.empty() && tous.dernier().size() == 1);
    QCOMPARE(tous.dernier().first().id, id);
    Recu<std::optional<AppDevis>> cree;
    cree.ecouter(devis().ecouterDevisUnique(m_f->boutique(), id));
    QTRY_VERIFY(!cree.valeurs.empty() && cree.dernier());
    QCOMPARE(cree.dernier()->numeroDevis,
             QStringLiteral("DEV-%1-0001").arg(annee(m_f->backend().horlogeDocuments())));
}

void TestDevisRepository::numerotationBcClient_data()
{
    QTest::addColumn<Carte>("compteur"); // empty: none
    QTest::addColumn<QString>("numero");
    QTest::newRow("premier de l'année") << Carte{} << "BCC-2026-0001";
    // The stored counter is of another year, so numbering starts again at 1 instead of going on
    // with 42.
    QTest::newRow("année passée") << Carte{{"annee", 2025}, {"dernier_numero", 41}} << "BCC-2026-0001";
    // 9999 + 1 gives 10000: the four digits are a minimum width, so the number grows to five
    // digits and is not cut or wrapped.
    QTest::newRow("dix-millième") << Carte{{"annee", 2026}, {"dernier_numero", 9999}} << "BCC-2026-10000";
}

void TestDevisRepository::numerotationBcClient()
{
    // An empty map stands for a shop without a counter document, in which case nothing is written
    // beforehand.
    QFETCH(Carte, compteur);
    QFETCH(QString, numero);
    if (!compteur.estVide())
        m_f->ecrireDirectement(QStringLiteral("compteurs/bons_commande_clients"), compteur);
    // VAT off: "ht" and no VAT, whatever the mode handed over.
    const QString id = attendre(bons().creerBonCommandeClient(
        m_f->uid(), false, m_f->boutique(), QStringLiteral("c1"), 0, QStringLiteral("d1"),
        QStringLiteral("bcc1"), {ligne(QStringLiteral("a1"), 2, 1500, 19.25)}, QStringLiteral("ttc"),
        QStringLiteral(" Urgent "), 100));
    QCOMPARE(id, QStringLiteral("bcc1"));
    const Carte d = *m_f->lire(QStringLiteral("bons_commande_clients/bcc1"));
    QCOMPARE(d.valeur("numero_bc_client"), Valeur(numero));
    // The first 18 keys are compared in order; the timestamps come after them and are left out
    // here.
    QCOMPARE(
        d.cles().mid(0, 18),
        (QStringList{"client_id", "devis_id_origine", "statut", "lignes", "remise_globale", "total_ht",
                     "total_ttc", "base_ht", "montant_tva", "tva_par_taux", "mode_prix", "avec_tva", "notes",
                     "pdf_url", "converti_en_vente_id", "appareil_id", "auteur_id", "numero_bc_client"}));
    QCOMPARE(d.valeur("devis_id_origine"), Valeur("d1"));
    QCOMPARE(d.valeur("mode_prix"), Valeur("ht"));
    QCOMPARE(d.valeur("avec_tva"), Valeur(false));
    // 2 × 1500 = 3000, less the global discount of 100, gives 2900; the line's rate of 19.25 adds
    // nothing as VAT is off.
    QCOMPARE(d.valeur("total_ttc").versReel(), 2900.0);
    QCOMPARE(d.valeur("notes"), Valeur("Urgent"));
    QVERIFY(d.valeur("date_creation").estHorodatage());
    const AppBonCommandeClient relu = AppBonCommandeClient::depuisFirestore(id, d);
    // A new order is a draft: it can still be edited but cannot be turned into a sale yet.
    QVERIFY(relu.estModifiable() && !relu.estConvertible());
}

void TestDevisRepository::bcClientReponsePerdue()
{
    // The relay stands between the app and the backend. It passes the commit on but loses the
    // first answer, so the order is stored while the app cannot know it.
    ProxyCoupure relais(QUrl(m_f->backend().options().urlBackend));
    m_f->definirRacineRest(relais.racine());
    relais.perdreReponsesCommit(1);
    // The lost answer is retried and finds the order stored; a second save finds it too.
    for (int fois = 0; fois < 2; ++fois)
        creerBon(QStringLiteral("bcc-meme"));
    // The fixture is shared by all cases, so its address is put back before the relay goes out of
    // scope; otherwise later cases would call a relay that is gone.
    m_f->definirRacineRest(m_f->backend().options().urlBackend.toString());
    QCOMPARE(relais.commitsRelayes(), 3); // the lost one sent again, then the second save
    QCOMPARE(m_f->collection(QStringLiteral("bons_commande_clients")).size(), 1);
    // Three commits for the same id must use up one number: a counter of 2 or 3 would mean that a
    // retry or the second save had drawn another.
    QCOMPARE(m_f->lire(QStringLiteral("compteurs/bons_commande_clients"))->valeur("dernier_numero"),
             Valeur(1));
}

void TestDevisRepository::modificationEtStatutsDuBcClient()
{
    creerBon(QStringLiteral("bcc2"));
    // Adds a PDF, a signature and a source quote to the stored order by hand, so that the edit
    // further down has something to preserve.
    Carte stocke = *m_f->lire(QStringLiteral("bons_commande_clients/bcc2"));
    stocke.inserer("pdf_url", "https://x/bc.pdf");
    stocke.inserer("signature_url", "https://x/signature.png");
    stocke.inserer("devis_id_origine", "d9");
    m_f->ecrireDirectement(QStringLiteral("bons_commande_clients/bcc2"), stocke);
    // The order's methods take its id before the shop, whereas the quote's take the shop first.
    // All are strings, so the compiler does not notice a swap.
    attendre(bons().confirmer(QStringLiteral("u2"), QStringLiteral("bcc2"), m_f->boutique()));
    attendre(bons().marquerConvertiEnVente(QStringLiteral("u3"), QStringLiteral("bcc2"), m_f->boutique(),
                                           QStringLiteral("v7")));
    const Carte avant = *m_f->lire(QStringLiteral("bons_commande_clients/bcc2"));
    QCOMPARE(avant.valeur("statut"), Valeur("converti"));
    QCOMPARE(avant.valeur("auteur_id"), Valeur("u3"));
    attendre(
        bons().enregistrerPdfUrl(QStringLiteral("bcc2"), m_f->boutique(), QStringLiteral("https://x/2.pdf")));
    const Carte apresPdf = *m_f->lire(QStringLiteral("bons_commande_clients/bcc2"));
    QCOMPARE(apresPdf.valeur("pdf_url"), Valeur("https://x/2.pdf"));
    QCOMPARE(apresPdf.valeur("modif_timestamp"), avant.valeur("modif_timestamp"));
    QCOMPARE(apresPdf.valeur("auteur_id"), Valeur("u3"));

    // With VAT now on, in the shop's mode.
    attendre(bons().modifierBonCommandeClient(
        QStringLiteral("u4"), true, QStringLiteral("bcc2"), m_f->boutique(), QStringLiteral("c5"), 0,
        {ligne(QStringLiteral("a3"), 1, 1180, 18)}, QStringLiteral("ttc"), QStringLiteral("Note"), 0));
    const Carte apres = *m_f->lire(QStringLiteral("bons_commande_clients/bcc2"));
    for (const char* garde : {"statut", "numero_bc_client", "date_creation", "devis_id_origine", "pdf_url",
                              "signature_url", "converti_en_vente_id"})
        QCOMPARE(apres.valeur(QString::fromLatin1(garde)), apresPdf.valeur(QString::fromLatin1(garde)));
    QCOMPARE(apres.valeur("client_id"), Valeur("c5"));
    QCOMPARE(apres.valeur("mode_prix"), Valeur("ttc"));
    QCOMPARE(apres.valeur("avec_tva"), Valeur(true));
    // The price of 1180 includes VAT at 18: 1180 / 1.18 = 1000 before tax, which leaves 180.
    QCOMPARE(apres.valeur("montant_tva").versReel(), 180.0);
    QCOMPARE(apres.valeur("auteur_id"), Valeur("u4"));

    // The order is already converted at this point and the repository still cancels it. The sale
    // id survives, as the watched order shows below.
    attendre(bons().annuler(QStringLiteral("u5"), QStringLiteral("bcc2"), m_f->boutique()));
    const Carte annule = *m_f->lire(QStringLiteral("bons_commande_clients/bcc2"));
    QCOMPARE(annule.valeur("statut"), Valeur("annule"));
    QCOMPARE(annule.valeur("auteur_id"), Valeur("u5"));

    Recu<std::optional<AppBonCommandeClient>> unique;
    unique.ecouter(bons().ecouterBonCommandeClientUnique(m_f->boutique(), QStringLiteral("bcc2")));
    QTRY_VERIFY(!unique.valeurs.empty() && unique.dernier());
    QCOMPARE(unique.dernier()->convertiEnVenteId, std::optional<QString>("v7"));
    Recu<QList<AppBonCommandeClient>> tous;
    tous.ecouter(bons().ecouterBonsCommandeClients(m_f->boutique()));
    QTRY_VERIFY(!tous.valeurs.empty());
    QCOMPARE(tous.dernier().size(), 1);
}

// No widgets are used, so a core application is enough. The moc file is included at the end
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDevisRepository)
#include "test_devis_repository.moc"
