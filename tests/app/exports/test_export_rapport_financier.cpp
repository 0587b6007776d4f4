/*
 * Checks the table that exporterRapportFinancierPeriodique builds for a span of days, from
 * documents seeded into a test backend. Each test seeds aggregates, expenses, stock or clients
 * under boutiques/b1, awaits the export and compares its cells as text. Expected values are either
 * worked out by hand from the seeds or taken from FinanceRepository::calculerKpis run on the same
 * data. Seeds and span bounds are both built in local time, so they agree on where a day begins.
 * The session has to exist before the repository, which is built on its document store.
 */
#include <QTest>

#include "app/core/repositories/exports/export_repository.h"
#include "app/core/repositories/money/finance_repository.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/domain/finance/periodes_rapport_financier.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/erreur.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"
#include "tests/app/money/figures_illisibles.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Has to match the b1 in the seeded paths, which are written out in full; with another id the
// export would look under a shop without these documents.
const QString boutique = QStringLiteral("b1");

// Bounds of a span are local midnights, but the end bound stands for its full day: minuit(3, 3)
// still yields a row for 3 March.
QDateTime minuit(int mois, int jour)
{
    return QDateTime(QDate(2025, mois, jour), QTime(0, 0));
}

// Expense dates can fall inside a day: local(3, 2, 14, 30) belongs to the row of 2 March.
Horodatage local(int mois, int jour, int h = 0, int m = 0)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2025, mois, jour), QTime(h, m)));
}

// The symbol, not the code, ends up in the expected cells, as in 10 000 FCFA.
AppDevise xaf()
{
    AppDevise d;
    d.code = d.nom = QStringLiteral("XAF");
    d.symbole = QStringLiteral("FCFA");
    return d;
}

// Turns the cells into text so that one QCOMPARE can check a whole row or the whole table.
QList<QStringList> tableau(const AppResultatExport& r)
{
    QList<QStringList> t;
    for (const LigneExport& l : r.lignes()) {
        QStringList ligne;
        for (const Valeur& v : l)
            ligne << v.versTexte();
        t << ligne;
    }
    return t;
}

} // namespace

// The periodic financial report against the real backend, with seeded aggregates and expenses.
class TestExportRapportFinancier final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so seeds of one case don't
    // reach the next. The account is connected first because its uid has to be written as the
    // owner of the shop.
    void init()
    {
        m_session = std::make_unique<SessionBackend>();
        const QString proprietaire = m_session->connecterNouveauCompte();
        m_session->semer("boutiques/b1", Carte{{"proprietaire_uid", proprietaire}, {"nom", "Boutique"}});
        m_repo = std::make_unique<ExportRepository>(m_session->kit().documents(), Horloge::systeme());
    }
    void cleanup()
    {
        // The repository goes first, since it was built on the document store of the session's
        // kit.
        m_repo.reset();
        m_session.reset();
    }

    void parJour()
    {
        // No aggregate is seeded for 2 March, which must still give a row, with zero sales. The
        // field autre is not a figure of the report and must leave the row unchanged.
        m_session->semer(
            "boutiques/b1/agregats_journaliers/2025-03-01",
            Carte{{"ca_enc", 10000}, {"cogs_enc", 6000}, {"achats_enc", 2000}, {"autre", "ignoré"}});
        m_session->semer("boutiques/b1/agregats_journaliers/2025-03-03",
                         Carte{{"ca_enc", 5000}, {"tva_collectee_enc", 900}, {"commissions_wallet_enc", 50}});
        // A monthly expense counts in full in each daily row instead of being spread over the
        // month: 100 000 on each of the three days.
        m_session->semer(
            "boutiques/b1/charges/mensuelle",
            Carte{{"montant_enc", 100000}, {"frequence", "mensuelle"}, {"date_debut", local(1, 1)}});
        // Without a frequence the expense counts once, on its start day: 2 March shows 100 000 +
        // 700 = 100 700.
        m_session->semer("boutiques/b1/charges/ponctuelle",
                         Carte{{"montant_enc", 700}, {"date_debut", local(3, 2, 14, 30)}});
        // Left out of the expenses because of utilise_pour_calcul_cout; if it counted, each daily
        // row would be 99 higher.
        m_session->semer("boutiques/b1/charges/au_cout", Carte{{"montant_enc", 99},
                                                               {"frequence", "journaliere"},
                                                               {"date_debut", local(1, 1)},
                                                               {"utilise_pour_calcul_cout", true}});
        // An article and its stock share an id across two collections; the stock value takes the
        // unit cost from one and the quantity from the other.
        const auto articleStock = [&](const QString& id, const Carte& article, int qte) {
            m_session->semer("boutiques/b1/articles/" + id, article);
            m_session->semer("boutiques/b1/stocks/" + id, Carte{{"qte_totale", qte}});
        };
        const Carte prp{{"prp_enc", 100}};
        // The one article that enters the stock value: 5 × 100 = 500.
        articleStock("a1",
                     Carte{{"type", "physique"},
                           {"infos_generales", Carte{{"statut", "actif"}}},
                           {"config_achat", prp}},
                     5);
        // Has no type, so its 7 × 100 stays out of the stock value.
        articleStock("a2", Carte{{"infos_generales", Carte{{"statut", "actif"}}}, {"config_achat", prp}}, 7);
        // Inactive, so its 9 × 100 stays out although the type is right.
        articleStock("a3",
                     Carte{{"type", "physique"},
                           {"infos_generales", Carte{{"statut", "inactif"}}},
                           {"config_achat", prp}},
                     9);
        // Both this client and the ordinary one count in the receivables: 300 + 1 200 = 1 500.
        m_session->semer("boutiques/b1/clients/divers",
                         Carte{{"est_client_divers", true}, {"solde_creance_enc", 300}});
        m_session->semer("boutiques/b1/clients/c1", Carte{{"solde_creance_enc", 1200}});

        const AppResultatExport r =
            attendre(m_repo->exporterRapportFinancierPeriodique(boutique, minuit(3, 1), minuit(3, 3), xaf()));
        // VAT collected on 3 March brings in three VAT columns for the entire table, so the other
        // rows show them as zero.
        QCOMPARE(r.entetes().size(), 15);
        QCOMPARE(r.entetes().mid(10, 3),
                 (QStringList{"TVA collectée", "TVA reversée", "TVA à reverser (estimation)"}));
        // Margin is sales minus cost, and the result is margin minus expenses: on 1 March 10 000 -
        // 6 000 = 4 000, then 4 000 - 100 000 = -96 000. Purchases have their own column and don't
        // lower the result. The last two cells, stock value and receivables, are blank except in
        // the last row.
        QCOMPARE(tableau(r),
                 (QList<QStringList>{
                     {"01/03/2025", "10 000 FCFA", "6 000 FCFA", "4 000 FCFA", "100 000 FCFA", "-96 000 FCFA",
                      "2 000 FCFA", "0 FCFA", "0 FCFA", "0 FCFA", "0 FCFA", "0 FCFA", "0 FCFA", "", ""},
                     {"02/03/2025", "0 FCFA", "0 FCFA", "0 FCFA", "100 700 FCFA", "-100 700 FCFA", "0 FCFA",
                      "0 FCFA", "0 FCFA", "0 FCFA", "0 FCFA", "0 FCFA", "0 FCFA", "", ""},
                     {"03/03/2025", "5 000 FCFA", "0 FCFA", "5 000 FCFA", "100 000 FCFA", "-95 000 FCFA",
                      "0 FCFA", "0 FCFA", "0 FCFA", "50 FCFA", "900 FCFA", "0 FCFA", "900 FCFA", "500 FCFA",
                      "1 500 FCFA"}}));

        // One row carries the present-day values; without VAT, 12 columns.
        const AppResultatExport seul =
            attendre(m_repo->exporterRapportFinancierPeriodique(boutique, minuit(3, 1), minuit(3, 1), xaf()));
        QCOMPARE(seul.entetes().size(), 12);
        // Dropping the three VAT columns moves stock value and receivables from index 13 to index
        // 10.
        QCOMPARE(tableau(seul).at(0).mid(10), (QStringList{"500 FCFA", "1 500 FCFA"}));
    }

    void parSemaine()
    {
        // Wednesday 8 January to 15 February: weekly, the first week 8–14 January.
        m_session->semer(
            "boutiques/b1/charges/gardien",
            Carte{{"montant_enc", 1000}, {"frequence", "journaliere"}, {"date_debut", local(1, 10)}});
        // These 39 days give six rows, cut every seven days from the start day and not at calendar
        // weeks.
        const AppResultatExport r = attendre(
            m_repo->exporterRapportFinancierPeriodique(boutique, minuit(1, 8), minuit(2, 15), xaf()));
        const QList<QStringList> t = tableau(r);
        // The expense starts on 10 January, so the first week holds five of its days, 10 to 14: 5
        // × 1 000.
        QCOMPARE(t.at(0).mid(0, 5), (QStringList{"2025-S1", "0 FCFA", "0 FCFA", "0 FCFA", "5 000 FCFA"}));
        QCOMPARE(t.at(1).mid(0, 5), (QStringList{"2025-S2", "0 FCFA", "0 FCFA", "0 FCFA", "7 000 FCFA"}));
        QCOMPARE(t.back().at(0), "2025-S6");
        // The last week is cut short by the end bound: 12 to 15 February, four days.
        QCOMPARE(t.back().at(4), "4 000 FCFA");
    }

    // Each row, a slice of the one read of the whole span, equals the key figures of its period alone;
    // across month and year ends, with expenses at the last millisecond of a day and the next midnight.
    void tranchesEgalesAuxPeriodes_data()
    {
        // Spans of 5, 55 and 208 days, each crossing into 2025, try the cutting into periods at
        // several scales.
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        QTest::newRow("jours") << QDate(2024, 12, 29) << QDate(2025, 1, 2);
        QTest::newRow("semaines") << QDate(2024, 12, 18) << QDate(2025, 2, 10);
        QTest::newRow("mois") << QDate(2024, 10, 15) << QDate(2025, 5, 10);
    }
    void tranchesEgalesAuxPeriodes()
    {
        QFETCH(QDate, debut);
        QFETCH(QDate, fin);
        // The factors differ between fields, so a figure in the wrong column shows, and n differs
        // between days, so a day in the wrong period shows too. 11 February lies one day past the
        // end of the second span and must not leak into it.
        int n = 0;
        for (const QDate& j :
             {QDate(2024, 10, 15), QDate(2024, 10, 31), QDate(2024, 11, 1), QDate(2024, 12, 29),
              QDate(2024, 12, 31), QDate(2025, 1, 1), QDate(2025, 1, 2), QDate(2025, 1, 31),
              QDate(2025, 2, 1), QDate(2025, 2, 10), QDate(2025, 2, 11), QDate(2025, 5, 10)}) {
            ++n;
            m_session->semer("boutiques/b1/agregats_journaliers/" + j.toString(Qt::ISODate),
                             Carte{{"ca_enc", 1000 * n},
                                   {"cogs_enc", 300 * n},
                                   {"achats_enc", 7 * n},
                                   {"avoirs_emis_enc", n},
                                   {"remboursements_creance_enc", 2 * n},
                                   {"commissions_wallet_enc", 3 * n},
                                   {"tva_collectee_enc", 5 * n},
                                   {"tva_reversee_enc", n % 3}});
        }
        // This is the last instant covered by the upper bound given to calculerKpis below.
        const auto finDeJour = [](int a, int m, int j) {
            return Horodatage::depuisQDateTime(QDateTime(QDate(a, m, j), QTime(23, 59, 59, 999)));
        };
        const auto minuitDu = [](int a, int m, int j) {
            return Horodatage::depuisQDateTime(QDateTime(QDate(a, m, j), QTime(0, 0)));
        };
        // This expense and the next lie one millisecond apart but in different days, months and
        // years; their distinct amounts tell which side each one fell on.
        m_session->semer("boutiques/b1/charges/fin_annee",
                         Carte{{"montant_enc", 4100}, {"date_debut", finDeJour(2024, 12, 31)}});
        m_session->semer("boutiques/b1/charges/nouvel_an",
                         Carte{{"montant_enc", 4200}, {"date_debut", minuitDu(2025, 1, 1)}});
        m_session->semer("boutiques/b1/charges/fin_janvier",
                         Carte{{"montant_enc", 4300}, {"date_debut", finDeJour(2025, 1, 31)}});
        // Both ends of this daily expense touch a day boundary: it starts in the last millisecond
        // of 30 December and ends at the midnight that opens 1 February.
        m_session->semer("boutiques/b1/charges/gardien", Carte{{"montant_enc", 90},
                                                               {"frequence", "journaliere"},
                                                               {"date_debut", finDeJour(2024, 12, 30)},
                                                               {"date_fin", minuitDu(2025, 2, 1)}});
        // Starts inside the longest span, so the days before 1 November carry no rent.
        m_session->semer(
            "boutiques/b1/charges/loyer",
            Carte{{"montant_enc", 50000}, {"frequence", "mensuelle"}, {"date_debut", minuitDu(2024, 11, 1)}});

        const QDateTime de(debut, QTime(0, 0));
        const QDateTime a(fin, QTime(0, 0));
        const QList<QStringList> t =
            tableau(attendre(m_repo->exporterRapportFinancierPeriodique(boutique, de, a, xaf())));
        const QList<PeriodeRapport> periodes = periodesRapport(de, a);
        // Row i is matched with period i, so the sizes must agree before the loop indexes both
        // lists; a failed QCOMPARE leaves the function here.
        QCOMPARE(t.size(), periodes.size());
        // Keeps the comparison from passing on a table of hardly any rows.
        QVERIFY(periodes.size() > 3);
        const FinanceRepository finance(m_session->kit().documents(), Horloge::systeme());
        const auto m = [](const Nombre& montant) { return formaterMontant(montant, xaf()); };
        for (qsizetype i = 0; i < periodes.size(); ++i) {
            // Calculates each period on its own, with a context requested anew, from the first
            // midnight to the last millisecond of its last day.
            const AppKpisFinanciers k = attendre(finance.calculerKpis(
                finance.nouveauContexte(boutique), QDateTime(periodes[i].premierJour, QTime(0, 0)),
                QDateTime(periodes[i].dernierJour, QTime(23, 59, 59, 999))));
            // Thirteen cells: the period key and twelve amounts. Stock value and receivables, at
            // 13 and 14, are not tied to a period and stay out of the comparison.
            QCOMPARE(t[i].mid(0, 13),
                     (QStringList{periodes[i].cle, m(k.caEnc), m(k.cogsEnc), m(k.margeBruteEnc),
                                  m(k.chargesEnc), m(k.resultatNetEnc), m(k.achatsEnc), m(k.avoirsEmisEnc),
                                  m(k.remboursementsCreanceEnc), m(k.commissionsWalletEnc),
                                  m(k.tvaCollecteeEnc), m(k.tvaReverseeEnc), m(k.tvaAReverserEnc())}));
        }
    }

    // A figure stored as a text ends the report with the error of the first one it meets.
    void figureIllisible_data() { casFiguresIllisibles(); }
    void figureIllisible()
    {
        // Each flag decides how figureStockee stores one figure: sales in the aggregate, unit cost
        // in the article, quantity in the stock. The message is the error expected for that
        // combination.
        QFETCH(bool, agregat);
        QFETCH(bool, article);
        QFETCH(bool, stock);
        QFETCH(QString, message);
        m_session->semer("boutiques/b1/agregats_journaliers/2025-03-02",
                         Carte{{"ca_enc", figureStockee(agregat)}});
        m_session->semer("boutiques/b1/articles/a1",
                         Carte{{"type", "physique"},
                               {"infos_generales", Carte{{"statut", "actif"}}},
                               {"config_achat", Carte{{"prp_enc", figureStockee(article)}}}});
        m_session->semer("boutiques/b1/stocks/a1", Carte{{"qte_totale", figureStockee(stock)}});
        // erreurDe hands the exception back as a value, and waitFor runs the event loop until the
        // coroutine ends.
        const ErreurCapturee e = QCoro::waitFor(erreurDe(
            m_repo->exporterRapportFinancierPeriodique(boutique, minuit(3, 1), minuit(3, 3), xaf())));
        verifierFigureIllisible(e.exception, message);
    }

private:
    // Declared before the repository and so destroyed after it, the same order as in cleanup.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<ExportRepository> m_repo;
};

// Supplies a main with a QCoreApplication, whose event loop the awaits need. The moc include that
// follows is required because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestExportRapportFinancier)
#include "test_export_rapport_financier.moc"
