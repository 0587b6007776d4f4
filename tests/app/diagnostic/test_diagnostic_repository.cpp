/*
 * Runs the diagnostic repository against an embedded backend with the clock fixed in March 2024,
 * and compares verdicts, gathered figures, caches and losses with values worked out from small
 * seeded shops. One fixture, one recording proxy and one set of repositories serve the whole
 * suite, while each test or data row starts from a new shop, a reset clock and an emptied traffic
 * record. Tests seed documents first, then call the repository with a new calculation context, and
 * several then count the requests that crossed the proxy. Since the repositories outlive a test,
 * whatever a test changes in the clock, the REST root or the shop's owner has to be put back.
 */
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/repositories/money/finance_repository.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/ecriture.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "platform/values/horodatage.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace
{

// Local time in March 2024: mars(15, 12) is the 15th at noon, mars(16) the midnight that ends the
// 15th.
QDateTime mars(int j, int h = 0)
{
    return QDateTime(QDate(2024, 3, j), QTime(h, 0));
}

Valeur horodatage(const QDateTime& date)
{
    return Horodatage::depuisQDateTime(date);
}

// The article's id doubles as its name. The cost is per unit, not per line: two riz at 100 with a
// cost of 150 bring 200 against 300, a loss of 100.
Valeur ligne(const char* article, const char* type, int qte, int prix, int prf)
{
    return Valeur(Carte{{"article_id", article},
                        {"nom_article", article},
                        {"type", type},
                        {"qte", qte},
                        {"prix_unitaire", prix},
                        {"prf_enc", prf}});
}

} // namespace

// The month's diagnostic gathered over the real backend, the clock fixed; the reads are counted on the
// wire between a second device's kit (and the REST client) and the backend.
class TestDiagnosticRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before each test function and before each data row, so rows share no shop;
    // initTestCase and cleanupTestCase run once around them all.
    void init();
    void cleanupTestCase();

    void fenetreMoisPrecedent_data();
    void fenetreMoisPrecedent();
    void diagnosticDUnMoisSeme();
    void modesSelonLHistorique_data();
    void modesSelonLHistorique();
    void detailsRassembles();
    void collaborateurs();
    void moisPrecedentBorne();
    void cacheDesStocks();
    void mouvementsEtPertes();

private:
    // Counts the recorded request slices that contain marque, since the last viderTrafic. A test
    // that compares two phases either empties the record between them or adds up the counts.
    int lectures(const QByteArray& marque) const;
    // Without a date the field is taken off the shop, a case the diagnostic has to bear.
    void dateCreation(std::optional<QDateTime> date);
    void proprietaire(const QString& uid);
    void semerMois();
    // Each call gives a new context. Reads are shared within one context, so a test that checks
    // the sharing has to keep a single one, as diagnosticDUnMoisSeme does.
    std::shared_ptr<ContexteCalculFinance> contexte() const
    {
        return m_finance->nouveauContexte(m_f->boutique());
    }

    // Members are destroyed from last to first: the repositories go before the clock and the kit
    // they were built on, and the proxy before the fixture whose backend it fronts.
    std::unique_ptr<FixtureRejeu> m_f;
    std::unique_ptr<ProxyCoupure> m_relais;
    QTemporaryDir m_copie;
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<HorlogeFixe> m_horloge;
    std::shared_ptr<FinanceRepository> m_finance;
    std::unique_ptr<DiagnosticRepository> m_depot;
};

void TestDiagnosticRepository::initTestCase()
{
    // Sends QStandardPaths to its test locations, so that a run does not touch the user's own
    // application data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_diagnostic_repository"));
    m_f = std::make_unique<FixtureRejeu>();
    // The proxy needs the backend's address, hence the fixture first; the options below then need
    // the proxy's root.
    m_relais = std::make_unique<ProxyCoupure>(m_f->backend().options().urlBackend);
    // A copy of the backend's options in which only the address and the local copy's folder
    // change: the kit talks to the same project, through the proxy and with a local copy of its
    // own.
    OptionsCloud options = m_f->backend().options();
    options.urlBackend = QUrl(m_relais->racine());
    options.dossierCopieLocale = m_copie.path();
    // The kit runs on the system clock; the fixed clock is given to the repositories alone.
    m_kit = std::make_unique<KitCloud>(options, m_stockage, Horloge::systeme());
    attendre(m_kit->auth().connecter(m_f->email(), QStringLiteral("secret1")));
    // The REST calls pass through the proxy too, otherwise the name lookups could not be counted.
    m_f->definirRacineRest(m_relais->racine());
    m_horloge = std::make_unique<HorlogeFixe>(mars(15, 12));
    BaseDocuments& documents = m_kit->documents();
    m_finance = std::make_shared<FinanceRepository>(documents, *m_horloge);
    // The FinanceRepository is one shared object, also handed to the ObjectifRepository; the tests
    // draw their contexts from that same object.
    m_depot = std::make_unique<DiagnosticRepository>(
        m_finance, std::make_shared<ObjectifRepository>(documents, m_finance, *m_horloge),
        std::make_shared<ChargeRepository>(documents, nullptr, *m_horloge),
        std::make_shared<BoutiqueRepository>(documents, *m_horloge),
        std::make_shared<ClientRepository>(documents, nullptr, m_f->database()), documents, *m_horloge);
}

void TestDiagnosticRepository::init()
{
    // The shop comes first, because dateCreation writes to whichever shop the fixture currently
    // holds.
    m_f->nouvelleBoutique();
    // moisPrecedentBorne moves the clock to 31 March; without this line the tests after it would
    // run on that day.
    m_horloge->fixer(Horodatage::depuisQDateTime(mars(15, 12)));
    // Forty days back is 4 February, beyond the thirty days of activity the diagnostic asks for.
    // Tests on the age or on the averages overwrite it.
    dateCreation(mars(15, 12).addDays(-40));
    // Emptied last, so that requests made while preparing the shop do not enter the test's counts.
    m_relais->viderTrafic();
}

void TestDiagnosticRepository::cleanupTestCase()
{
    // The proxy is destroyed before the fixture, so the REST root goes back to the backend while
    // both still exist.
    m_f->definirRacineRest(m_f->backend().options().urlBackend.toString());
}

int TestDiagnosticRepository::lectures(const QByteArray& marque) const
{
    int n = 0;
    const QByteArray trafic = m_relais->traficRecu();
    // A request line ends with the version right before the line break, whereas a response's
    // status line has a code after it, so responses do not match.
    for (qsizetype debut = trafic.indexOf("HTTP/1.1\r\n"); debut >= 0;
         debut = trafic.indexOf("HTTP/1.1\r\n", debut + 1)) {
        // With no line break before the marker lastIndexOf gives -1, and adding 1 starts the slice
        // at 0, the beginning of the record.
        const qsizetype ligne = trafic.lastIndexOf("\n", debut) + 1;
        const qsizetype suivante = trafic.indexOf("HTTP/1.1\r\n", debut + 1);
        // A slice runs from the line of one marker to the line of the next; the last one, with a
        // length of -1, runs to the end of the record.
        const QByteArray requete =
            trafic.mid(ligne, suivante < 0 ? -1 : trafic.lastIndexOf("\n", suivante) - ligne);
        // A slice counts once however often it holds the mark, so a query that names a collection
        // twice still adds 1.
        n += requete.contains(marque) ? 1 : 0;
    }
    return n;
}

void TestDiagnosticRepository::dateCreation(std::optional<QDateTime> date)
{
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/") + m_f->boutique();
    e.champs = Carte{{"date_creation", date ? horodatage(*date) : Valeur()}};
    // The mask limits the write to this one field; the shop's owner, members and other fields stay
    // as the fixture set them.
    e.masque =
        QList<CheminChamp>{CheminChamp{{QStringLiteral("date_creation")}, QStringLiteral("date_creation")}};
    // The null value is dropped as well: the mask then names a field the data does not hold, which
    // removes it, where a null would leave the field present.
    if (!date)
        e.champs = Carte{};
    const QString projet = m_f->backend().options().projet;
    // Written straight into the backend's store, without passing through the kit or the proxy. The
    // closure takes the locals by reference, so it has to finish before this method returns.
    m_f->backend().serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {e}); });
}

void TestDiagnosticRepository::proprietaire(const QString& uid)
{
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/") + m_f->boutique();
    // The member list is replaced together with the owner, so the former owner does not keep
    // access as a member. cacheDesStocks uses this to close the shop to the signed-in user and
    // then reopen it.
    e.champs = Carte{{"proprietaire_uid", uid}, {"membres_ids", Liste{Valeur(uid)}}};
    e.masque = QList<CheminChamp>{
        CheminChamp{{QStringLiteral("proprietaire_uid")}, QStringLiteral("proprietaire_uid")},
        CheminChamp{{QStringLiteral("membres_ids")}, QStringLiteral("membres_ids")}};
    const QString projet = m_f->backend().options().projet;
    m_f->backend().serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {e}); });
}

// A month whose break-even is reached: turnover 100000 at 40 % margin against 30000 of rent; one article
// sold at a loss, receivables of 60 days of sales, breakage worth 5 % of the turnover.
void TestDiagnosticRepository::semerMois()
{
    // The margin is 100000 - 60000 = 40000, which covers the rent of 30000 with 10000 to spare.
    m_f->ecrireDirectement("agregats_journaliers/2024-03-05", Carte{{"ca_enc", 100000}, {"cogs_enc", 60000}});
    m_f->ecrireDirectement("charges/loyer",
                           Carte{{"montant_enc", 30000},
                                 {"frequence", "mensuelle"},
                                 {"categorie", "loyer"},
                                 {"date_debut", horodatage(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))}});
    // This sale is what makes riz an article sold at a loss, 200 against 300; it also adds its 200
    // to the month's turnover.
    m_f->ecrireDirectement("ventes/v1", Carte{{"statut", "validee"},
                                              {"date", horodatage(mars(10, 10))},
                                              {"lignes", Liste{ligne("riz", "physique", 2, 100, 150)}}});
    // Against 100000 sold over thirty days, about 3333 a day, 200000 owed makes the 60 days.
    m_f->ecrireDirectement("clients/awa", Carte{{"nom", "Awa"}, {"solde_creance_enc", 200000}});
    // This cost of 500 values the stock that is lost; the loss on the sale uses the 150 carried by
    // the sale's own line.
    m_f->ecrireDirectement("articles/riz",
                           Carte{{"type", "physique"},
                                 {"infos_generales", Carte{{"nom", "Riz"}, {"statut", "actif"}}},
                                 {"config_achat", Carte{{"prp_enc", 500}}}});
    // A loss is stored as a negative quantity: 10 broken at 500 make 5000, the 5 % of the
    // turnover.
    m_f->ecrireDirectement("mouvements_stock/m1", Carte{{"article_id", "riz"},
                                                        {"type", "casse"},
                                                        {"qte", -10},
                                                        {"horodatage", horodatage(mars(12, 9))}});
}

// Kept on purpose: a day number past the previous month's end is clamped to its last day, so that the
// window stays inside that month (carried over, 31 March would end the window on 2 March).
void TestDiagnosticRepository::fenetreMoisPrecedent_data()
{
    QTest::addColumn<QDate>("aujourdhui");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    QTest::newRow("15 mars") << QDate(2024, 3, 15) << QDate(2024, 2, 1) << QDate(2024, 2, 15);
    // 2024 is a leap year, so day 31 is brought down to 29, not 28.
    QTest::newRow("31 mars bissextile") << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    // An ordinary year: day 30 is brought down to 28.
    QTest::newRow("30 mars") << QDate(2023, 3, 30) << QDate(2023, 2, 1) << QDate(2023, 2, 28);
    // The window crosses into the year before, and December has a 31st, so nothing is clamped.
    QTest::newRow("31 janvier") << QDate(2024, 1, 31) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    QTest::newRow("31 mai") << QDate(2024, 5, 31) << QDate(2024, 4, 1) << QDate(2024, 4, 30);
}

void TestDiagnosticRepository::fenetreMoisPrecedent()
{
    QFETCH(QDate, aujourdhui);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    // The time of day, 18:30, must not reach the window: both bounds are expected at midnight.
    const auto fenetre = DiagnosticRepository::fenetreMoisPrecedent(QDateTime(aujourdhui, QTime(18, 30)));
    QCOMPARE(fenetre.first, QDateTime(debut, QTime(0, 0)));
    // The end is the midnight that opens the last day, not the one that closes it.
    QCOMPARE(fenetre.second, QDateTime(fin, QTime(0, 0)));
}

// The full diagnostic, its three strongest advice; the dashboard's own key figures through the same
// context share its reads: a period within a run of days already read reads nothing more.
void TestDiagnosticRepository::diagnosticDUnMoisSeme()
{
    semerMois();
    // One context for both calculations; with a context each, the counts at the end of the test
    // would no longer show any sharing.
    const std::shared_ptr<ContexteCalculFinance> c = contexte();
    // The key figures come first and read 1 to 15 March; the diagnostic then has to add only what
    // that run lacks.
    const AppKpisFinanciers kpis = attendre(m_finance->calculerKpis(c, mars(1), mars(15, 12)));
    // The seeded day and the backend's own aggregate of the sale.
    QCOMPARE(kpis.caEnc.versReel(), 100200.0);
    const ResultatDiagnostic r = attendre(m_depot->calculerDiagnostic(m_f->boutique(), c, false));
    QCOMPARE(r.sante, SanteTalvoMira::vert);
    QCOMPARE(r.message, QStringLiteral("Ton argent va bien"));
    QStringList titres;
    for (const ConseilDiagnostic& conseil : r.conseils)
        titres << conseil.titre;
    // The list is compared with its order, so a change in the ranking of the advice fails here as
    // well as a change in its content.
    QCOMPARE(titres, (QStringList{"Créances clients élevées", "Pertes élevées", "Article vendu à perte"}));
    QCOMPARE(r.conseils.at(1).route, QStringLiteral("/pertes"));
    // February 1 to March 15 by three queries: March 1 to 15, February, and the thirty days (February 14 to
    // March 15), each period within one of them read by no other.
    QCOMPARE(lectures("agregats_journaliers/"), 3);
    // These three marks are the first day of each query. With the total of 3 above, they show that
    // no query was made twice and that no other one slipped in; 14 February is 15 March less 30
    // days.
    QCOMPARE(lectures("agregats_journaliers/2024-03-01"), 1);
    QCOMPARE(lectures("agregats_journaliers/2024-02-01"), 1);
    QCOMPARE(lectures("agregats_journaliers/2024-02-14"), 1);
    // The mark is the exact text of the query's JSON, without a space after the colon.
    QCOMPARE(lectures(R"("collectionId":"ventes")"), 1);
    QCOMPARE(lectures(R"("collectionId":"mouvements_stock")"), 1);
    // The last argument of calculerDiagnostic was false, so no collaborator's name is looked up.
    QCOMPARE(lectures("resoudreNomsCollaborateurs"), 0);
}

void TestDiagnosticRepository::modesSelonLHistorique_data()
{
    QTest::addColumn<int>("age"); // days; -1: no date_creation
    QTest::addColumn<bool>("ventes");
    QTest::addColumn<QString>("message");
    // The month is fully seeded here, so the age alone holds the diagnostic back.
    QTest::newRow("20 jours") << 20 << true << "Diagnostic disponible après 30 jours d'activité.";
    // A shop without a creation date is treated like one that is too young, not like an old one.
    QTest::newRow("sans date de création")
        << -1 << true << "Diagnostic disponible après 30 jours d'activité.";
    // Old enough, but semerMois is skipped, so the shop has no charges either, and the message
    // asks for them.
    QTest::newRow("aucune vente ce mois")
        << 40 << false << "Renseigne tes charges pour activer le diagnostic.";
}

void TestDiagnosticRepository::modesSelonLHistorique()
{
    QFETCH(int, age);
    QFETCH(bool, ventes);
    QFETCH(QString, message);
    if (ventes)
        semerMois();
    // Replaces the forty days set by init; a negative age stands for the missing date.
    dateCreation(age < 0 ? std::nullopt : std::optional(mars(15, 12).addDays(-age)));
    const ResultatDiagnostic r = attendre(m_depot->calculerDiagnostic(m_f->boutique(), contexte(), false));
    QCOMPARE(r.message, message);
    QCOMPARE(r.sante, SanteTalvoMira::neutre);
}

// Averages only over three months after the creation, losses' quantities, class A without turnover.
void TestDiagnosticRepository::detailsRassembles()
{
    // Midnight on 1 December is the latest creation tried here that still gives an average:
    // December, January and February are then three whole months.
    dateCreation(QDateTime(QDate(2023, 12, 1), QTime(0, 0)));
    // Running since 1 December, the rent counts 300 in each of the three months, so its average is
    // 900 / 3 = 300.
    m_f->ecrireDirectement("charges/loyer",
                           Carte{{"montant_enc", 300},
                                 {"frequence", "mensuelle"},
                                 {"categorie", "loyer"},
                                 {"date_debut", horodatage(QDateTime(QDate(2023, 12, 1), QTime(0, 0)))}});
    // No category is given: the charge still forms a group of its own, with its 20 counted once in
    // March.
    m_f->ecrireDirectement(
        "charges/taxi",
        Carte{{"montant_enc", 20}, {"frequence", "ponctuelle"}, {"date_debut", horodatage(mars(2, 8))}});
    // Nothing of value sold: riz below its cost; a service line and a line without article left out.
    m_f->ecrireDirectement(
        "ventes/v1",
        Carte{{"statut", "validee"},
              {"date", horodatage(mars(3, 10))},
              {"lignes", Liste{ligne("riz", "physique", 1, 0, 40), ligne("the", "physique", 2, 0, 0),
                               ligne("coupe", "service", 1, 0, 0), ligne("", "physique", 1, 0, 0)}}});
    // Asks for the gathered figures themselves, which calculerDiagnostic's verdict does not show.
    ContexteDiagnostic c = attendre(m_depot->_contexteDiagnostic(m_f->boutique(), contexte(), false));
    QCOMPARE(c.chargesParCategorie.size(), 2);
    QCOMPARE(c.chargesParCategorie.at(0).categorie, QStringLiteral("loyer"));
    QCOMPARE(c.chargesParCategorie.at(0).montantMoisEnc, 300.0);
    QVERIFY(c.chargesParCategorie.at(0).moyenne3MoisEnc.has_value());
    QCOMPARE(*c.chargesParCategorie.at(0).moyenne3MoisEnc, 300.0);
    QCOMPARE(c.chargesParCategorie.at(1).categorie, QString());
    QCOMPARE(c.chargesParCategorie.at(1).montantMoisEnc, 20.0);
    QCOMPARE(c.articlesEnPerte.size(), 1);
    QCOMPARE(c.articlesEnPerte.front().articleId, QStringLiteral("riz"));
    // One unit sold at 0 with a cost of 40 gives -40. The other article, at 0 for both, makes no
    // loss and stays out of the list.
    QCOMPARE(c.articlesEnPerte.front().margeEnc, -40.0);
    QCOMPARE(c.articlesClasseA.size(), 2);
    // The month's turnover is 0, so a share of it cannot be worked out by division; it has to come
    // out as 0 and not as NaN.
    for (const ArticleClasseA& a : c.articlesClasseA)
        QCOMPARE(a.partCa, 0.0);

    // December is before the creation: no average.
    dateCreation(QDateTime(QDate(2023, 12, 2), QTime(0, 0)));
    // Only the creation date has moved, by one day, and a single incomplete month is enough to
    // withhold the average.
    c = attendre(m_depot->_contexteDiagnostic(m_f->boutique(), contexte(), false));
    QVERIFY(!c.chargesParCategorie.at(0).moyenne3MoisEnc.has_value());
}

// Only with the right: the discounts by collaborator and their names, "Collaborateur" when the name
// function fails.
void TestDiagnosticRepository::collaborateurs()
{
    // Two units at 100 less a discount of 20 leave the base of 180.
    m_f->ecrireDirectement("ventes/v1", Carte{{"statut", "validee"},
                                              {"date", horodatage(mars(3, 10))},
                                              {"employe_id", "awa"},
                                              {"base_ht", 180},
                                              {"remise_globale", 20},
                                              {"lignes", Liste{ligne("riz", "physique", 2, 100, 50)}}});
    m_f->ecrireDirectement("employes/awa", Carte{{"nom", "Awa"}});
    // Without the right the discounts are not merely hidden: the list is empty, the total is 0 and
    // no name is asked for.
    ContexteDiagnostic c = attendre(m_depot->_contexteDiagnostic(m_f->boutique(), contexte(), false));
    QVERIFY(c.collaborateurs.isEmpty());
    QCOMPARE(c.remisesTotalesEnc, 0.0);
    QCOMPARE(lectures("resoudreNomsCollaborateurs"), 0);

    c = attendre(m_depot->_contexteDiagnostic(m_f->boutique(), contexte(), true));
    // The record was not emptied since the first call, which counted 0, so this request belongs to
    // the second.
    QCOMPARE(lectures("resoudreNomsCollaborateurs"), 1);
    QCOMPARE(c.collaborateurs.size(), 1);
    QCOMPARE(c.collaborateurs.front().nom, QStringLiteral("Awa"));
    QCOMPARE(c.collaborateurs.front().nbVentes, 1);
    QVERIFY(c.remisesTotalesEnc > 0);
    // With a single collaborator, the overall base has to equal that collaborator's own.
    QCOMPARE(c.baseRemisesTotaleEnc, c.collaborateurs.front().baseEnc);

    // A local port where no answer is expected, which makes the name lookup fail while the
    // documents are still read through the kit.
    m_f->definirRacineRest(QStringLiteral("http://127.0.0.1:9"));
    c = attendre(m_depot->_contexteDiagnostic(m_f->boutique(), contexte(), true));
    // Put back before the comparison: a failing QCOMPARE returns from the test, and init does not
    // reset this root for the tests that follow.
    m_f->definirRacineRest(m_relais->racine());
    QCOMPARE(c.collaborateurs.front().nom, QStringLiteral("Collaborateur"));
}

// On 31 March the previous month counts February only: 1 March's turnover stays out.
void TestDiagnosticRepository::moisPrecedentBorne()
{
    // The two amounts differ in size, so a leak shows at once: if 1 March slipped into the
    // previous month, 1100 would come out instead of 100.
    m_f->ecrireDirectement("agregats_journaliers/2024-02-29", Carte{{"ca_enc", 100}});
    m_f->ecrireDirectement("agregats_journaliers/2024-03-01", Carte{{"ca_enc", 1000}});
    m_horloge->fixer(Horodatage::depuisQDateTime(mars(31, 12)));
    const ContexteDiagnostic c = attendre(m_depot->_contexteDiagnostic(m_f->boutique(), contexte(), false));
    QCOMPARE(c.caMoisPrecedentEnc, 100.0);
    QCOMPARE(c.caMoisEnc, 1000.0);
    // The clamping concerns the previous month alone; the current day stays 31.
    QCOMPARE(c.jourDuMois, 31);
    QCOMPARE(c.joursDansMois, 31);
}

// The diagnostic fills the cache; without forcer the stock-health read reads no stock, with it the
// stock again; a failed read keeps the cache; a field "id" wins over the document id.
void TestDiagnosticRepository::cacheDesStocks()
{
    m_f->ecrireDirectement("articles/riz", Carte{{"type", "physique"},
                                                 {"infos_generales", Carte{{"nom", "Riz"}}},
                                                 {"config_achat", Carte{{"prp_enc", 500}}}});
    m_f->ecrireDirectement(
        "stocks/riz", Carte{{"qte_totale", 4}, {"derniere_sortie", horodatage(mars(15, 12).addDays(-100))}});
    // Run for its side effect, the filled stock cache; the verdict is of no interest here.
    attendre(m_depot->calculerDiagnostic(m_f->boutique(), contexte(), false));
    m_relais->viderTrafic();
    // The store now says 9 while the cache still holds 4, so the quantity returned tells which of
    // the two was read.
    m_f->ecrireDirectement(
        "stocks/riz", Carte{{"qte_totale", 9}, {"derniere_sortie", horodatage(mars(15, 12).addDays(-100))}});
    StockDiagnostic s = attendre(m_depot->lireStockDiagnostic(m_f->boutique()));
    QCOMPARE(lectures(R"("collectionId":"stocks")"), 0);
    // Only the stocks are cached: the articles are read again, even without forcer.
    QCOMPARE(lectures(R"("collectionId":"articles")"), 1);
    QCOMPARE(s.articlesDormants.size(), 1);
    QCOMPARE(s.articlesDormants.front().nom, QStringLiteral("Riz"));
    QCOMPARE(s.articlesDormants.front().qteTotale, 4.0);
    // Counted from the last stock exit to the fixed clock, so the figure does not depend on the
    // day the test runs.
    QCOMPARE(s.articlesDormants.front().joursSansSortie, qint64(100));

    s = attendre(m_depot->lireStockDiagnostic(m_f->boutique(), true));
    QCOMPARE(lectures(R"("collectionId":"stocks")"), 1);
    QCOMPARE(s.articlesDormants.front().qteTotale, 9.0);

    // The shop closed to the user: the read is refused.
    proprietaire(QStringLiteral("autre"));
    // The forced read goes past the cache and meets the refusal, which attendre raises as an
    // exception.
    QVERIFY_THROWS_EXCEPTION(std::exception, attendre(m_depot->_lireStocksBruts(m_f->boutique(), true)));
    proprietaire(m_f->uid());
    // The refused attempt may have left a request in the record; without this the count of 0 below
    // would not speak of the next read alone.
    m_relais->viderTrafic();
    QList<Carte> stocks = attendre(m_depot->_lireStocksBruts(m_f->boutique(), false));
    QCOMPARE(lectures(R"("collectionId":"stocks")"), 0);
    QCOMPARE(stocks.size(), 1);
    // The 9 from the last successful forced read: the refusal neither emptied the cache nor
    // brought back the older 4.
    QCOMPARE(stocks.front().valeur(QStringLiteral("qte_totale")).versReel(), 9.0);

    // This document is named the but carries the id of another article, to set the two sources of
    // the id against each other.
    m_f->ecrireDirectement("stocks/the", Carte{{"id", "riz"}, {"qte_totale", 1}});
    stocks = attendre(m_depot->_lireStocksBruts(m_f->boutique(), true));
    QCOMPARE(stocks.size(), 2);
    QStringList ids;
    for (const Carte& stock : stocks) {
        // The id is the first key in both maps, whether it came from the document's name or from a
        // field.
        QCOMPARE(stock.cles().front(), QStringLiteral("id"));
        ids << stock.valeur(QStringLiteral("id")).versTexte();
    }
    // The first document has no id field and takes its name; the second keeps its field, so its
    // own name does not appear.
    QCOMPARE(ids, (QStringList{"riz", "riz"}));
}

// The losses of whole days: a movement at 23:59:59.999 of the last day counts, one at midnight after
// does not; the movements' fields read strictly.
void TestDiagnosticRepository::mouvementsEtPertes()
{
    m_f->ecrireDirectement("articles/riz", Carte{{"type", "physique"},
                                                 {"infos_generales", Carte{{"nom", "Riz"}}},
                                                 {"config_achat", Carte{{"prp_enc", 500}}}});
    const QDateTime tard(QDate(2024, 3, 15), QTime(23, 59, 59, 999));
    m_f->ecrireDirectement(
        "mouvements_stock/m1",
        Carte{{"article_id", "riz"}, {"type", "casse"}, {"qte", -2}, {"horodatage", horodatage(tard)}});
    // Midnight on the 15th is the first moment of the period and counts. Its article has no
    // document, hence no name and no cost.
    m_f->ecrireDirectement("mouvements_stock/m2", Carte{{"article_id", "perdu"},
                                                        {"type", "ajustement"},
                                                        {"qte", -1.5},
                                                        {"horodatage", horodatage(mars(15))}});
    // One millisecond after m1, and already outside: counted, it would bring the quantity to 10.5.
    m_f->ecrireDirectement(
        "mouvements_stock/m3",
        Carte{{"article_id", "riz"}, {"type", "casse"}, {"qte", -7}, {"horodatage", horodatage(mars(16))}});
    const PertesPeriode p =
        attendre(m_depot->lirePertes(m_f->boutique(), QDate(2024, 3, 15), QDate(2024, 3, 15)));
    QCOMPARE(p.resultat.lignes.size(), 2);
    QCOMPARE(p.resultat.qteTotale, 3.5);
    // Two riz at 500; the 1.5 units without a known cost add to the quantity but nothing to the
    // value.
    QCOMPARE(p.resultat.valeurTotaleEnc, 1000.0);
    // The most recent movement comes first, so the one at midnight is the last line.
    QCOMPARE(p.resultat.lignes.front().date, std::optional(tard));
    QVERIFY(p.resultat.lignes.back().prpInconnu);
    QCOMPARE(p.nomsArticles.value(QStringLiteral("riz")), QStringLiteral("Riz"));
    // A missing article has no entry at all, so a caller has to supply its own wording.
    QVERIFY(!p.nomsArticles.contains(QStringLiteral("perdu")));

    struct Cas {
        Carte donnees;
        std::optional<QDateTime> date;
    };
    // Accepted are a timestamp, an ISO text without zone, read as local time, and whole
    // milliseconds since the epoch. Other text, a fractional number and a missing field give no
    // date instead of an error.
    const QList<Cas> cas{
        {Carte{{"horodatage", horodatage(mars(3, 8))}}, mars(3, 8)},
        {Carte{{"horodatage", "2024-03-03T08:00:00"}}, mars(3, 8)},
        {Carte{{"horodatage", "hier"}}, std::nullopt},
        {Carte{{"horodatage", mars(3, 8).toMSecsSinceEpoch()}}, mars(3, 8)},
        {Carte{{"horodatage", 1.5}}, std::nullopt},
        {Carte{}, std::nullopt},
    };
    for (const Cas& c : cas)
        QCOMPARE(DiagnosticRepository::_mouvementBrutDepuis(c.donnees).horodatage, c.date);
    // An empty document yields empty texts, a quantity of 0 and no reason, so callers need not
    // test for missing fields.
    const MouvementStockBrut vide = DiagnosticRepository::_mouvementBrutDepuis(Carte{});
    QCOMPARE(vide.articleId, QString());
    QCOMPARE(vide.type, QString());
    QCOMPARE(vide.qte, 0.0);
    QVERIFY(!vide.motif);
}

// No screen is involved, so a QCoreApplication is enough and the test runs without a display. The
// moc include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDiagnosticRepository)
#include "test_diagnostic_repository.moc"
