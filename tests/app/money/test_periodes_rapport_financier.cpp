/*
 * Checks how a report's date range is cut into periods. The length of the range selects days,
 * weeks or months, and the range is then split into labelled periods whose first and last are cut
 * to its own bounds. parJour, parSemaine and parMois never name the unit; they get it from the
 * length of the range they pass.
 */
#include <QTest>

#include "app/domain/finance/periodes_rapport_financier.h"

namespace
{
// Local midnight, so that ranges between two such dates cover whole calendar days.
QDateTime minuit(int annee, int mois, int jour)
{
    return QDateTime(QDate(annee, mois, jour), QTime(0, 0));
}
} // namespace

// How the financial report groups its days (TZ fixed by the test runner).
class TestPeriodesRapportFinancier final : public QObject
{
    Q_OBJECT

private slots:
    void granularite_data()
    {
        QTest::addColumn<QDateTime>("debut");
        QTest::addColumn<QDateTime>("fin");
        QTest::addColumn<GranulariteRapport>("attendue");
        const QDateTime debut = minuit(2025, 1, 1);
        QTest::newRow("30 jours") << debut << debut.addDays(30) << GranulariteRapport::jour;
        QTest::newRow("31 jours") << debut << debut.addDays(31) << GranulariteRapport::jour;
        // Only whole days count: 31 days and 23 hours is still 31, and the report stays daily
        // until the 32nd is complete.
        QTest::newRow("31 jours et 23 h")
            << debut << debut.addDays(31).addSecs(23 * 3600) << GranulariteRapport::jour;
        QTest::newRow("32 jours") << debut << debut.addDays(32) << GranulariteRapport::semaine;
        // The upper limit for weeks is included too: 180 days are still grouped by week, 181 by
        // month.
        QTest::newRow("180 jours") << debut << debut.addDays(180) << GranulariteRapport::semaine;
        QTest::newRow("181 jours") << debut << debut.addDays(181) << GranulariteRapport::mois;
    }
    void granularite()
    {
        QFETCH(QDateTime, debut);
        QFETCH(QDateTime, fin);
        QFETCH(GranulariteRapport, attendue);
        QCOMPARE(granulariteRapport(debut, fin), attendue);
    }

    void parJour()
    {
        const QList<PeriodeRapport> p = periodesRapport(minuit(2025, 3, 1), minuit(2025, 3, 31));
        // The last day is included: from the 1st to the 31st is a difference of 30 days but makes
        // 31 periods.
        QCOMPARE(p.size(), 31);
        QCOMPARE(p.front(), (PeriodeRapport{"01/03/2025", QDate(2025, 3, 1), QDate(2025, 3, 1)}));
        QCOMPARE(p.back().cle, "31/03/2025");
        // The end falls on the day before the start, so there are no periods at all, not one
        // reversed period.
        QVERIFY(periodesRapport(minuit(2025, 3, 2), minuit(2025, 3, 1).addSecs(3600)).isEmpty());
    }

    void parSemaine()
    {
        // Wednesday 8 January: the week index counts from 1 January, not from Monday.
        QList<PeriodeRapport> p = periodesRapport(minuit(2025, 1, 8), minuit(2025, 3, 1));
        // The number is the count of whole weeks since 1 January: 8 January is 7 days later, hence
        // S1, and the first seven days of the year are S0.
        QCOMPARE(p.at(0), (PeriodeRapport{"2025-S1", QDate(2025, 1, 8), QDate(2025, 1, 14)}));
        QCOMPARE(p.at(1), (PeriodeRapport{"2025-S2", QDate(2025, 1, 15), QDate(2025, 1, 21)}));
        p = periodesRapport(minuit(2025, 1, 10), minuit(2025, 3, 1));
        // Starting on the 10th shortens the first period but not its week, which still ends on the
        // 14th. At the other end, S8 stops at the report's last day.
        QCOMPARE(p.at(0), (PeriodeRapport{"2025-S1", QDate(2025, 1, 10), QDate(2025, 1, 14)}));
        QCOMPARE(p.back(), (PeriodeRapport{"2025-S8", QDate(2025, 2, 26), QDate(2025, 3, 1)}));
        // 31 December stands alone, then the index restarts.
        p = periodesRapport(minuit(2025, 11, 20), minuit(2026, 1, 20));
        // 31 December is 364 days after 1 January, and 364 / 7 = 52. The check that i is above 0
        // also covers "not found", which is -1, before i - 1 is used.
        const qsizetype i = p.indexOf(PeriodeRapport{"2025-S52", QDate(2025, 12, 31), QDate(2025, 12, 31)});
        QVERIFY(i > 0);
        QCOMPARE(p.at(i - 1), (PeriodeRapport{"2025-S51", QDate(2025, 12, 24), QDate(2025, 12, 30)}));
        QCOMPARE(p.at(i + 1), (PeriodeRapport{"2026-S0", QDate(2026, 1, 1), QDate(2026, 1, 7)}));
    }

    void parMois()
    {
        // 207 days, past the limit of 180, hence months. The first and last are partial, yet keep
        // the plain month as their key.
        const QList<PeriodeRapport> p = periodesRapport(minuit(2025, 1, 15), minuit(2025, 8, 10));
        QCOMPARE(p.size(), 8);
        QCOMPARE(p.front(), (PeriodeRapport{"2025-01", QDate(2025, 1, 15), QDate(2025, 1, 31)}));
        QCOMPARE(p.at(1), (PeriodeRapport{"2025-02", QDate(2025, 2, 1), QDate(2025, 2, 28)}));
        QCOMPARE(p.back(), (PeriodeRapport{"2025-08", QDate(2025, 8, 1), QDate(2025, 8, 10)}));
    }
};

QTEST_APPLESS_MAIN(TestPeriodesRapportFinancier)
#include "test_periodes_rapport_financier.moc"
