/*
 * Checks the financial computations: key figures, break-even point, evolution over time and
 * breakdowns of sales. Documents are written straight in the backend by the fixture, while the
 * repository under test reads them through a second kit that passes by a relay. The relay keeps
 * the traffic, so a test can check both the figures and how many requests they cost. What one
 * computation reads is held in a context: tests pass the same context again to check that nothing
 * is read twice, and take a new one to start from nothing.
 */
#include <ctime>

#include <QCoreApplication>
#include <QCoroTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/core/repositories/money/finance_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/core/services/resultat_partage.h"
#include "app/data/models/money/app_analyses_financieres.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/ecriture.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "tests/app/money/figures_illisibles.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace
{

// Stands for a slow read. The counter goes up when the read starts, before the first suspension,
// and the 20 ms leave time for a second awaiter to arrive while it is still running. The counter
// is reached by pointer and must outlive the task.
QCoro::Task<int> lectureLente(int* lectures, bool echoue)
{
    ++*lectures;
    QTimer minuterie;
    minuterie.start(20);
    co_await minuterie;
    if (echoue)
        throw Erreur(QStringLiteral("lecture refusée"));
    co_return 42;
}

// A day of March 2024 in local time; the tests use this month so that dates read as plain day
// numbers.
QDateTime jour(int j, int h = 0)
{
    return QDateTime(QDate(2024, 3, j), QTime(h, 0));
}

Valeur horodatage(const QDateTime& date)
{
    return Horodatage::depuisQDateTime(date);
}

} // namespace

// The key figures from the daily aggregates and the shared reads of one run, over the real backend; the
// reads are counted on the wire between a second device's kit and the backend.
class TestFinanceRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void resultatPartage();
    void formatDate_data();
    void formatDate();
    void kpisDesJoursSemes();
    void lecturesDesJours();
    void sansArticlePhysiqueActif();
    void champMalType_data();
    void champMalType();
    void ventesValidees();
    void seuilDeRentabilite_data();
    void seuilDeRentabilite();
    void evolutionHebdomadaire();
    void changementDHeure();
    void ventilationsDesVentes();

private:
    int lectures(const QByteArray& marque) const;
    // A new context at each call: reads are shared only when a test keeps the returned context and
    // passes it again.
    std::shared_ptr<ContexteCalculFinance> contexte() const
    {
        return m_depot->nouveauContexte(m_f->boutique());
    }
    // Written directly in the backend, because a client is refused on this collection, even the
    // owner's, as lecturesDesJours checks.
    void agregat(const QString& cle, const Carte& champs)
    {
        m_f->ecrireDirectement(QStringLiteral("agregats_journaliers/") + cle, champs);
    }

    std::unique_ptr<FixtureRejeu> m_f;
    // The order of these members matters at destruction, which runs from last to first: the
    // repository goes before the clock and the kit it was built on, and the kit before its relay,
    // its storage and its local folder.
    std::unique_ptr<ProxyCoupure> m_relais;
    QTemporaryDir m_copie;
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<HorlogeFixe> m_horloge;
    std::unique_ptr<FinanceRepository> m_depot;
};

void TestFinanceRepository::initTestCase()
{
    // Standard paths are redirected to test locations, so that the run does not touch the user's
    // own data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_finance_repository"));
    m_f = std::make_unique<FixtureRejeu>();
    m_relais = std::make_unique<ProxyCoupure>(m_f->backend().options().urlBackend);
    OptionsCloud options = m_f->backend().options();
    // Only this kit goes through the relay. What the fixture writes takes the direct way and does
    // not count as a read.
    options.urlBackend = QUrl(m_relais->racine());
    // Its own local copy, apart from that of the fixture, as on a second device.
    options.dossierCopieLocale = m_copie.path();
    m_kit = std::make_unique<KitCloud>(options, m_stockage, Horloge::systeme());
    // The same account as the fixture, and so the owner of the shops it creates.
    attendre(m_kit->auth().connecter(m_f->email(), QStringLiteral("secret1")));
    // The repository's clock stands at 15 March 2024, noon, while the kit keeps the system clock.
    // seuilDeRentabilite counts its days from this instant.
    m_horloge = std::make_unique<HorlogeFixe>(jour(15, 12));
    m_depot = std::make_unique<FinanceRepository>(m_kit->documents(), *m_horloge);
}

void TestFinanceRepository::init()
{
    m_f->nouvelleBoutique();
    // Emptied after the shop is created, so that counts start from zero in each test and data row.
    m_relais->viderTrafic();
}

// The requests of the relayed traffic that name the mark.
int TestFinanceRepository::lectures(const QByteArray& marque) const
{
    int n = 0;
    const QByteArray trafic = m_relais->traficRecu();
    // A request line ends with "HTTP/1.1\r\n". The status line of a response has a code after the
    // version and does not match.
    for (qsizetype debut = trafic.indexOf("HTTP/1.1\r\n"); debut >= 0;
         debut = trafic.indexOf("HTTP/1.1\r\n", debut + 1)) {
        // Start of the request line. For the first one lastIndexOf finds no newline and gives -1,
        // so the start is 0.
        const qsizetype ligne = trafic.lastIndexOf("\n", debut) + 1;
        const qsizetype suivante = trafic.indexOf("HTTP/1.1\r\n", debut + 1);
        // The piece runs up to the last newline before the next request line, or to the end of the
        // traffic when there is none.
        const QByteArray requete =
            trafic.mid(ligne, suivante < 0 ? -1 : trafic.lastIndexOf("\n", suivante) - ligne);
        // A request that names the mark several times counts once. The mark may be part of a path
        // or of a JSON body.
        n += requete.contains(marque) ? 1 : 0;
    }
    return n;
}

// Two awaiters, one read; a failure reaches both and is kept for a later one.
void TestFinanceRepository::resultatPartage()
{
    int lectures = 0;
    ResultatPartage<int> partage(lectureLente(&lectures, false));
    // The second wait comes after the first has ended: it gets the kept result, so 42 + 42 = 84
    // for one read.
    QCOMPARE(attendre(partage.attendre()) + attendre(partage.attendre()), 84);
    QCOMPARE(lectures, 1);

    int echecs = 0;
    ResultatPartage<int> refus(lectureLente(&echecs, true));
    // Takes the shared result by value: the copy lives in the coroutine as long as it waits, and
    // copies share the same read, as the final count shows. An await that does not throw gives an
    // empty text, which fails the comparisons.
    const auto attendreEchec = [](ResultatPartage<int> r) -> QCoro::Task<QString> {
        try {
            co_await r.attendre();
        } catch (const Erreur& e) {
            co_return e.message();
        }
        co_return QString();
    };
    // Both tasks are started before either is waited for, so the two awaiters are there when the
    // read fails.
    QCoro::Task<QString> premier = attendreEchec(refus);
    QCoro::Task<QString> second = attendreEchec(refus);
    QCOMPARE(attendre(std::move(premier)), QStringLiteral("lecture refusée"));
    QCOMPARE(attendre(std::move(second)), QStringLiteral("lecture refusée"));
    QVERIFY(refus.fini());
    QCOMPARE(attendre(attendreEchec(refus)), QStringLiteral("lecture refusée"));
    // Three awaiters, the last one after the end, and still a single run: a failure is not
    // retried.
    QCOMPARE(echecs, 1);
}

void TestFinanceRepository::formatDate_data()
{
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QString>("cle");
    QTest::newRow("mars") << QDate(2024, 3, 5) << "2024-03-05";
    QTest::newRow("décembre") << QDate(2024, 12, 31) << "2024-12-31";
    // Month and day are padded to two digits but the year is not padded to four.
    QTest::newRow("an 999") << QDate(999, 1, 9) << "999-01-09";
}

void TestFinanceRepository::formatDate()
{
    QFETCH(QDate, jour);
    QFETCH(QString, cle);
    QCOMPARE(FinanceRepository::_formatDate(jour), cle);
}

// Seventeen figures from three seeded days, the expenses, the stock at cost and the balances.
void TestFinanceRepository::kpisDesJoursSemes()
{
    // The period runs from 4 to 6 March. The 5th has no aggregate and counts for nothing; the
    // hours of the bounds do not matter, only their days.
    agregat("2024-03-04", Carte{{"ca_enc", 1000},
                                {"cogs_enc", 400},
                                {"nb_ventes", 2.7},
                                {"remises_enc", 10},
                                {"tva_collectee_enc", 192.5},
                                {"achats_enc", 300}});
    agregat("2024-03-06", Carte{{"ca_enc", 500.5},
                                {"cogs_enc", 100},
                                {"nb_ventes", 3},
                                {"avoirs_emis_enc", 50},
                                {"remboursements_creance_enc", 20},
                                {"commissions_wallet_enc", 5},
                                {"tva_reversee_enc", 100}});
    // The day after the end. Its large amount would show at once in caEnc if the bound were wrong.
    agregat("2024-03-07", Carte{{"ca_enc", 99999}});
    // The three expenses cover three cases: the monthly rent counts for 200, the one-off taxi for
    // 15, and the one flagged utilise_pour_calcul_cout is left out. Hence chargesEnc = 215, not
    // 285.
    m_f->ecrireDirectement(
        "charges/loyer",
        Carte{{"montant_enc", 200}, {"frequence", "mensuelle"}, {"date_debut", horodatage(jour(1))}});
    m_f->ecrireDirectement("charges/cout", Carte{{"montant_enc", 70},
                                                 {"frequence", "ponctuelle"},
                                                 {"date_debut", horodatage(jour(5, 12))},
                                                 {"utilise_pour_calcul_cout", true}});
    m_f->ecrireDirectement(
        "charges/taxi",
        Carte{{"montant_enc", 15}, {"frequence", "ponctuelle"}, {"date_debut", horodatage(jour(5, 12))}});
    m_f->ecrireDirectement("articles/riz", Carte{{"type", "physique"},
                                                 {"infos_generales", Carte{{"statut", "actif"}}},
                                                 {"config_achat", Carte{{"prp_enc", 250}}}});
    // Archived, so its 9 pieces at 1000 must stay out of the stock value, as must the service
    // below. Only rice counts: 4 x 250 = 1000.
    m_f->ecrireDirectement("articles/vieux", Carte{{"type", "physique"},
                                                   {"infos_generales", Carte{{"statut", "archive"}}},
                                                   {"config_achat", Carte{{"prp_enc", 1000}}}});
    m_f->ecrireDirectement("articles/coupe",
                           Carte{{"type", "service"}, {"infos_generales", Carte{{"statut", "actif"}}}});
    m_f->ecrireDirectement("stocks/riz", Carte{{"qte_totale", 4}});
    m_f->ecrireDirectement("stocks/vieux", Carte{{"qte_totale", 9}});
    m_f->ecrireDirectement("stocks/coupe", Carte{{"qte_totale", 9}});
    m_f->ecrireDirectement("clients/awa", Carte{{"solde_creance_enc", 120}});
    m_f->ecrireDirectement("clients/ali", Carte{{"solde_creance_enc", 30.5}});
    m_f->ecrireDirectement("fournisseurs/f1", Carte{{"solde_dette_enc", 800}});
    Ecriture banque;
    banque.chemin = QStringLiteral("boutiques/") + m_f->boutique();
    banque.champs = Carte{{"solde_bancaire_enc", 5000}};
    // The mask names the one field to write, as the shop document already exists with other
    // fields.
    banque.masque = QList<CheminChamp>{
        CheminChamp{{QStringLiteral("solde_bancaire_enc")}, QStringLiteral("solde_bancaire_enc")}};
    const QString projet = m_f->backend().options().projet;
    // The balance is put in the store of the embedded backend itself, not sent as a client's
    // write.
    m_f->backend().serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {banque}); });

    const AppKpisFinanciers k = attendre(m_depot->calculerKpis(contexte(), jour(4, 9), jour(6, 23)));
    // 1000 + 500.5 from the two days of the period.
    QCOMPARE(k.caEnc, Nombre(1500.5));
    QCOMPARE(k.cogsEnc, Nombre(500));
    QCOMPARE(k.margeBruteEnc, Nombre(1000.5));
    QCOMPARE(k.chargesEnc, Nombre(215));
    // Gross margin 1500.5 - 500 = 1000.5, less 215 of expenses. Discounts, credit notes and
    // commissions are reported apart and not taken off here.
    QCOMPARE(k.resultatNetEnc, Nombre(785.5));
    // 2.7 and 3 give 5: a fractional count is cut down, not rounded to 6.
    QCOMPARE(k.nbVentes, qint64(5));
    QCOMPARE(k.achatsEnc, Nombre(300));
    QCOMPARE(k.avoirsEmisEnc, Nombre(50));
    QCOMPARE(k.remboursementsCreanceEnc, Nombre(20));
    QCOMPARE(k.commissionsWalletEnc, Nombre(5));
    QCOMPARE(k.valeurStockEnc, Nombre(1000));
    // Sum over the clients: 120 + 30.5.
    QCOMPARE(k.creancesEnc, Nombre(150.5));
    QCOMPARE(k.soldeBancaireEnc, Nombre(5000));
    QCOMPARE(k.dettesEnc, Nombre(800));
    QCOMPARE(k.remisesEnc, Nombre(10));
    QCOMPARE(k.tvaCollecteeEnc, Nombre(192.5));
    QCOMPARE(k.tvaReverseeEnc, Nombre(100));
    // Collected less paid back: 192.5 - 100.
    QCOMPARE(k.tvaAReverserEnc(), Nombre(92.5));
    // Turnover plus collected tax: 1500.5 + 192.5 = 1693.
    QCOMPARE(k.ventesTtcEnc(), Nombre(1693));
}

// One day reads its one document; an end before the start reads none; a second computation with the
// same context reads nothing.
void TestFinanceRepository::lecturesDesJours()
{
    agregat("2024-03-05", Carte{{"ca_enc", 100}});
    const std::shared_ptr<ContexteCalculFinance> c = contexte();
    QCOMPARE(attendre(m_depot->calculerKpis(c, jour(5, 8), jour(5, 20))).caEnc, Nombre(100));
    QCOMPARE(lectures("agregats_journaliers"), 1);
    // With the count above, this shows that the single request aimed at that day's document and
    // was not a query on the collection.
    QCOMPARE(lectures("agregats_journaliers/2024-03-05"), 1);
    m_relais->viderTrafic();
    QCOMPARE(attendre(m_depot->calculerKpis(c, jour(5, 8), jour(5, 20))).caEnc, Nombre(100));
    // No traffic at all, so the context also keeps the expenses, the stock and the balances, not
    // just the aggregates.
    QCOMPARE(m_relais->traficRecu(), QByteArray());
    // Read by the owner, written by the backend only.
    BaseDocuments& documents = m_kit->documents();
    QVERIFY_THROWS_EXCEPTION(
        ErreurCloud,
        attendre(documents.definir(
            documents.document(
                QStringLiteral("boutiques/%1/agregats_journaliers/2024-03-05").arg(m_f->boutique())),
            Carte{{"ca_enc", 1}})));
    // The refused write also names agregats_journaliers in its traffic and would distort the next
    // count.
    m_relais->viderTrafic();

    // A new context, so the zero comes from the inverted period and not from results already held.
    QCOMPARE(attendre(m_depot->calculerKpis(contexte(), jour(6), jour(5))).caEnc, Nombre(0));
    QCOMPARE(lectures("agregats_journaliers"), 0);

    // A day's aggregate by its key: taken from the period already read, else read once for both asks.
    QCOMPARE(attendre(c->agregatJour(QStringLiteral("2024-03-05"))).valeur("ca_enc"), Valeur(100));
    // The context c read the 5th for its key figures and answers from there.
    QCOMPARE(lectures("agregats_journaliers"), 0);
    const std::shared_ptr<ContexteCalculFinance> autre = contexte();
    // Asked twice before the first answer is waited for: the second ask joins the read under way.
    QCoro::Task<Carte> premiere = autre->agregatJour(QStringLiteral("2024-03-05"));
    QCoro::Task<Carte> seconde = autre->agregatJour(QStringLiteral("2024-03-05"));
    QCOMPARE(attendre(std::move(premiere)).valeur("ca_enc"), Valeur(100));
    QCOMPARE(attendre(std::move(seconde)).valeur("ca_enc"), Valeur(100));
    QCOMPARE(lectures("agregats_journaliers"), 1);
    // A day without a document gives an empty map, not an error.
    QVERIFY(attendre(autre->agregatJour(QStringLiteral("2024-03-06"))).estVide());
}

void TestFinanceRepository::sansArticlePhysiqueActif()
{
    m_f->ecrireDirectement("articles/coupe",
                           Carte{{"type", "service"}, {"infos_generales", Carte{{"statut", "actif"}}}});
    m_f->ecrireDirectement("stocks/coupe", Carte{{"qte_totale", 9}});
    QCOMPARE(attendre(m_depot->calculerKpis(contexte(), jour(5), jour(5))).valeurStockEnc, Nombre(0));
    // With no active physical article there is nothing to value, so the stocks are not queried.
    // The mark is a piece of the query's JSON body.
    QCOMPARE(lectures(R"("collectionId":"stocks")"), 0);
    // Shows that the computation did send its other queries, and so that the zero above is not due
    // to a traffic that was not recorded.
    QCOMPARE(lectures(R"("collectionId":"clients")"), 1);
}

// A figure stored as a text fails the computation with the error of the first one it meets.
void TestFinanceRepository::champMalType_data()
{
    // The columns and rows come from a shared header; each row says which of the three figures is
    // unreadable and which message is expected.
    casFiguresIllisibles();
}

void TestFinanceRepository::champMalType()
{
    QFETCH(bool, agregat);
    QFETCH(bool, article);
    QFETCH(bool, stock);
    QFETCH(QString, message);
    // The column variable agregat hides the method of the same name, hence this->.
    this->agregat("2024-03-05", Carte{{"ca_enc", figureStockee(agregat)}});
    m_f->ecrireDirectement("articles/riz",
                           Carte{{"type", "physique"},
                                 {"infos_generales", Carte{{"statut", "actif"}}},
                                 {"config_achat", Carte{{"prp_enc", figureStockee(article)}}}});
    m_f->ecrireDirectement("stocks/riz", Carte{{"qte_totale", figureStockee(stock)}});
    // The exception is captured instead of thrown, so that its content can be compared with the
    // expected message.
    const ErreurCapturee e = QCoro::waitFor(erreurDe(m_depot->calculerKpis(contexte(), jour(5), jour(5))));
    verifierFigureIllisible(e.exception, message);
}

// One query for a window; a range inside it reads nothing and keeps only its own sales; a date that is
// not a timestamp is never returned.
void TestFinanceRepository::ventesValidees()
{
    // Four sales, of which two can be returned: v3 is cancelled and the date of v4 is a number,
    // not a timestamp.
    m_f->ecrireDirectement("ventes/v1", Carte{{"statut", "validee"}, {"date", horodatage(jour(2, 10))}});
    m_f->ecrireDirectement("ventes/v2", Carte{{"statut", "validee"}, {"date", horodatage(jour(5, 10))}});
    m_f->ecrireDirectement("ventes/v3", Carte{{"statut", "annulee"}, {"date", horodatage(jour(5, 11))}});
    m_f->ecrireDirectement("ventes/v4", Carte{{"statut", "validee"}, {"date", 1709632800}});
    const std::shared_ptr<ContexteCalculFinance> c = contexte();
    QCoro::Task<QList<InstantaneDocument>> mois = c->ventesValidees(jour(1), jour(31, 23));
    // The narrower range is asked for while the wider one is still being read; it lies inside it,
    // waits for the same answer and filters it, keeping v2 and dropping v1 of 2 March.
    QCoro::Task<QList<InstantaneDocument>> semaine = c->ventesValidees(jour(4), jour(10));
    QCOMPARE(attendre(std::move(mois)).size(), 2);
    const QList<InstantaneDocument> courtes = attendre(std::move(semaine));
    QCOMPARE(courtes.size(), 1);
    QCOMPARE(courtes.front().id(), QStringLiteral("v2"));
    QCOMPARE(lectures(R"("collectionId":"ventes")"), 1);
}

void TestFinanceRepository::seuilDeRentabilite_data()
{
    QTest::addColumn<int>("ca");
    QTest::addColumn<int>("cogs");
    QTest::addColumn<int>("charges");
    QTest::addColumn<QString>("message");
    // -1 stands for no threshold, as it stands for no date in the last column.
    QTest::addColumn<double>("seuil");
    QTest::addColumn<bool>("atteint");
    QTest::addColumn<int>("joursRestants"); // -1: no date
    // The margin is zero here too, but the lack of turnover is reported first.
    QTest::newRow("sans chiffre d'affaires")
        << 0 << 0 << 100
        << "Aucune vente sur cette période — le seuil de rentabilité ne peut pas être calculé sans chiffre "
           "d'affaires de référence."
        << -1.0 << false << -1;
    QTest::newRow("marge négative")
        << 100 << 150 << 100
        << "La marge est nulle ou négative sur cette période — le seuil de rentabilité ne peut pas être "
           "atteint dans ces conditions, quel que soit le chiffre d'affaires."
        << -1.0 << false << -1;
    // Nothing to cover: the threshold is 0 and already reached, so no date is projected.
    QTest::newRow("sans charges") << 100 << 50 << 0 << "" << 0.0 << true << -1;
    // Margin rate (1000000 - 700000) / 1000000 = 0.3, so the threshold is 450000 / 0.3 = 1500000.
    // At 1000000 in 11 days, about 90909 a day, the missing 500000 take 5.5 days, rounded up to 6.
    QTest::newRow("projeté") << 1000000 << 700000 << 450000 << "" << 1500000.0 << false << 6;
}

// The period starts 10 days and 3 hours before now (elapsed days 11).
void TestFinanceRepository::seuilDeRentabilite()
{
    QFETCH(int, ca);
    QFETCH(int, cogs);
    QFETCH(int, charges);
    QFETCH(QString, message);
    QFETCH(double, seuil);
    QFETCH(bool, atteint);
    QFETCH(int, joursRestants);
    agregat("2024-03-05", Carte{{"ca_enc", ca}, {"cogs_enc", cogs}});
    m_f->ecrireDirectement(
        "charges/loyer",
        Carte{{"montant_enc", charges}, {"frequence", "mensuelle"}, {"date_debut", horodatage(jour(1))}});
    // The end passed below is 15 March at midnight, but the elapsed days are counted up to the
    // clock, at noon that day: 10 days and 3 hours, a day begun counting whole.
    const QDateTime debut = jour(5, 9);
    const AppBreakingPoint p = attendre(m_depot->calculerBreakingPoint(contexte(), debut, jour(15)));
    // value_or turns an absent value into the one its column uses for "none", so that one
    // comparison covers both cases.
    QCOMPARE(p.message.value_or(QString()), message);
    QCOMPARE(p.seuilEnc.value_or(-1.0), seuil);
    QCOMPARE(p.atteint, atteint);
    QCOMPARE(p.dateEstimee.has_value(), joursRestants >= 0);
    if (joursRestants >= 0) {
        // Whole days are added to the present instant, and the hour is kept: 21 March at noon.
        QCOMPARE(*p.dateEstimee, jour(15, 12).addDays(joursRestants));
        // 1000000 / 1500000 is 66.67 %, compared to one decimal to avoid an exact test on a
        // repeating fraction.
        QCOMPARE(qRound(*p.progression * 10), 667);
        QCOMPARE(*p.tauxMarge, 0.3);
    }
    if (seuil == 0.0)
        QCOMPARE(*p.progression, 100.0);
}

// From a Wednesday: the first point covers Wednesday to Sunday, the next ones start on Mondays.
void TestFinanceRepository::evolutionHebdomadaire()
{
    // 6 March 2024 is a Wednesday, the 10th a Sunday and the 11th a Monday, so the second and
    // third aggregates stand on either side of a week's end.
    agregat("2024-03-06", Carte{{"ca_enc", 100}, {"cogs_enc", 40}});
    agregat("2024-03-10", Carte{{"ca_enc", 50}});
    agregat("2024-03-11", Carte{{"ca_enc", 7}});
    const QList<AppPointEvolution> points = attendre(
        m_depot->calculerEvolution(m_f->boutique(), jour(6, 10), jour(19), QStringLiteral("semaine")));
    QCOMPARE(points.size(), 3);
    // The point is dated at midnight although the period was asked from 10:00.
    QCOMPARE(points.at(0).date, jour(6));
    QCOMPARE(points.at(0).caEnc, Nombre(150));
    // (100 - 40) + (50 - 0): a day without cogs_enc counts with a cost of zero.
    QCOMPARE(points.at(0).margeEnc, Nombre(110));
    QCOMPARE(points.at(1).date, jour(11));
    QCOMPARE(points.at(1).caEnc, Nombre(7));
    QCOMPARE(points.at(2).date, jour(18));
    // A week without sales keeps its point, at zero, so the curve has no gap.
    QCOMPARE(points.at(2).caEnc, Nombre(0));
    // The 14 days by one query.
    QCOMPARE(lectures("agregats_journaliers"), 1);
    // Both bounds are included: the 6th and the 7th give two points.
    QCOMPARE(attendre(m_depot->calculerEvolution(m_f->boutique(), jour(6), jour(7), QStringLiteral("jour")))
                 .size(),
             2);
}

// Across the end of summer time in Paris, each day is counted once and dated at its own midnight.
void TestFinanceRepository::changementDHeure()
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Paris");
    // Makes the C library read TZ again; changing the variable alone may not be enough.
    tzset();
    agregat("2024-10-27", Carte{{"ca_enc", 10}});
    const QDateTime debut(QDate(2024, 10, 26), QTime(0, 0));
    const QDateTime fin(QDate(2024, 10, 29), QTime(0, 0));
    const QList<AppPointEvolution> points =
        attendre(m_depot->calculerEvolution(m_f->boutique(), debut, fin, QStringLiteral("jour")));
    // Counted now because the traffic is emptied before the key figures are computed.
    const int lus = lectures("agregats_journaliers");
    const int lusBornes =
        lectures("agregats_journaliers/2024-10-26") + lectures("agregats_journaliers/2024-10-29");
    m_relais->viderTrafic();
    const AppKpisFinanciers k = attendre(m_depot->calculerKpis(contexte(), debut, fin));
    const int lusKpis = lectures("agregats_journaliers");
    // Taken while Paris time is in force, to check below that the change of zone did take effect:
    // two hours ahead of UTC in summer, 7200 s.
    const int decalageEte = QDateTime(QDate(2024, 10, 26), QTime(12, 0)).offsetFromUtc();
    // The zone is put back before the first comparison, because a QCOMPARE that fails leaves the
    // function and would leave Paris time to the following tests.
    qputenv("TZ", zone);
    tzset();
    QCOMPARE(decalageEte, 7200);
    QCOMPARE(points.size(), 4);
    QCOMPARE(points.at(1).date.date(), QDate(2024, 10, 27));
    // 27 October lasts 25 hours in Paris. Adding 24 hours to its midnight would give 23:00 on the
    // same day, and the 27th would come twice.
    QCOMPARE(points.at(2).date.date(), QDate(2024, 10, 28));
    QCOMPARE(points.at(1).caEnc, Nombre(10));
    // One query from the first day to the last.
    QCOMPARE(lus, 1);
    // The query carries both of its bounds, so each of the two marks is found once, in the same
    // request.
    QCOMPARE(lusBornes, 2);
    QCOMPARE(lusKpis, 1);
    QCOMPARE(k.caEnc, Nombre(10));
}

// Four breakdowns with one context share one sales query; a sale at 23:59:59.5 of the last day counts
// (kept on purpose: the day runs to 23:59:59.999, so no sale of its last second is lost).
void TestFinanceRepository::ventilationsDesVentes()
{
    // A sale line whose article id is also its name. Its margin is qte x (prix_unitaire -
    // prf_enc).
    const auto ligne = [](const char* article, const char* type, int qte, int prix, int prf) {
        return Valeur(Carte{{"article_id", article},
                            {"nom_article", article},
                            {"type", type},
                            {"qte", qte},
                            {"prix_unitaire", prix},
                            {"prf_enc", prf}});
    };
    // The first payment has no mode and must be counted as "especes". The service line, with a
    // margin of 120, would beat rice if services were ranked.
    m_f->ecrireDirectement(
        "ventes/v1",
        Carte{{"statut", "validee"},
              {"date", horodatage(jour(5, 10))},
              {"employe_id", "awa"},
              {"base_ht", 300},
              {"remise_globale", 20},
              {"paiements", Liste{Carte{{"montant", 200}}, Carte{{"mode", "cb"}, {"montant", 100}}}},
              {"lignes", Liste{ligne("riz", "physique", 2, 100, 60), ligne("coupe", "service", 1, 120, 0)}}});
    // The seconds of 23:59:59 plus 500000000 ns give the half second, which a bound set at
    // 23:59:59 exactly would leave out.
    const Horodatage tard = Horodatage::depuisQDateTime(QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59)));
    m_f->ecrireDirectement("ventes/v2", Carte{{"statut", "validee"},
                                              {"date", Horodatage(tard.secondes(), 500000000)},
                                              {"total_ttc", 80},
                                              {"paiements", Liste{Carte{{"mode", "cb"}, {"montant", 80}}}},
                                              {"lignes", Liste{ligne("the", "physique", 4, 20, 5)}}});
    const std::shared_ptr<ContexteCalculFinance> c = contexte();
    // The four tasks are started before any is waited for, so they ask the same context for the
    // sales at the same time. Note that the context does not have the same place in all the
    // signatures.
    QCoro::Task<AppTopArticles> top = m_depot->calculerTopArticles(m_f->boutique(), jour(5), jour(6), c, 1);
    QCoro::Task<QList<AppRepartitionModePaiement>> modes =
        m_depot->calculerRepartitionModesPaiement(m_f->boutique(), jour(5), jour(6), c);
    QCoro::Task<QList<AppRemisesParEmploye>> remises =
        m_depot->calculerRemisesParEmploye(m_f->boutique(), c, jour(5), jour(6));
    QCoro::Task<QList<AppRepartitionCategorie>> categories =
        m_depot->calculerRepartitionCategories(m_f->boutique(), jour(5), jour(6), c);

    const AppTopArticles t = attendre(std::move(top));
    QCOMPARE(t.parMarge.size(), 1);
    QCOMPARE(t.parMarge.front().articleId, QStringLiteral("riz"));
    // 2 x (100 - 60) = 80 for rice, against 4 x (20 - 5) = 60 for "the", which leads by volume
    // with 4 pieces against 2.
    QCOMPARE(t.parMarge.front().valeur, Nombre(80));
    QCOMPARE(t.parVolume.front().articleId, QStringLiteral("the"));
    const QList<AppRepartitionModePaiement> m = attendre(std::move(modes));
    QCOMPARE(m.size(), 2);
    QCOMPARE(m.at(0).mode, QStringLiteral("especes"));
    // Card payments of both sales, 100 + 80, behind the 200 in "especes".
    QCOMPARE(m.at(1).montantEnc, Nombre(180));
    const QList<AppRemisesParEmploye> r = attendre(std::move(remises));
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.at(0).employeId, QStringLiteral("awa"));
    // The base before discount: base_ht 300 plus the discount of 20.
    QCOMPARE(r.at(0).baseEnc, Nombre(320));
    // The second sale has no employe_id and is grouped under "inconnu".
    QCOMPARE(r.at(1).employeId, QStringLiteral("inconnu"));
    const QList<AppRepartitionCategorie> cat = attendre(std::move(categories));
    QCOMPARE(cat.size(), 1);
    // No article document was written in this test, so there is no category to find.
    QCOMPARE(cat.front().categorie, QStringLiteral("Sans catégorie"));
    QCOMPARE(lectures(R"("collectionId":"ventes")"), 1);

    // Names from the backend, "Collaborateur" for "inconnu"; largest first.
    m_f->ecrireDirectement("employes/awa", Carte{{"nom", "Awa"}});
    const QList<AppAnalyseEmploye> employes =
        attendre(m_depot->calculerAnalyseEmployes(m_f->boutique(), jour(5), jour(6), c));
    QCOMPARE(employes.size(), 2);
    QCOMPARE(employes.at(0).employeId, QStringLiteral("awa"));
    QCOMPARE(employes.at(0).montantEnc, Nombre(300));
    QCOMPARE(employes.at(0).nom, QStringLiteral("Awa"));
    QCOMPARE(employes.at(1).employeId, QStringLiteral("inconnu"));
    QCOMPARE(employes.at(1).nom, QStringLiteral("Collaborateur"));
    QCOMPARE(employes.at(1).nbVentes, qint64(1));
    // A fifth analysis, asked later, still uses the sales that the context holds.
    QCOMPARE(lectures(R"("collectionId":"ventes")"), 1);

    // The name function failing: every name "Collaborateur", no error.
    m_f->definirRacineRest(QStringLiteral("http://127.0.0.1:9"));
    // The sales come from the context, so only the search for names is affected by the broken
    // address. The first employee, named a moment ago, now has the generic name.
    const QList<AppAnalyseEmploye> sansNoms =
        attendre(m_depot->calculerAnalyseEmployes(m_f->boutique(), jour(5), jour(6), c));
    // Put back before the comparison, so that a failure does not leave the fixture with an address
    // that does not answer.
    m_f->definirRacineRest(m_f->backend().options().urlBackend.toString());
    QCOMPARE(sansNoms.at(0).nom, QStringLiteral("Collaborateur"));
}

QTEST_GUILESS_MAIN(TestFinanceRepository)
#include "test_finance_repository.moc"
