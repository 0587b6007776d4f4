/*
 * Checks the rule that decides whether an expense counts in a period and for what amount.
 * regle_data() builds a table of cases and Qt Test runs regle() once per row, fetching the columns
 * by name, so names and types must agree in both functions. Many rows sit exactly on an end of the
 * period or one microsecond outside it, since both ends are inclusive. The rows share no state.
 */
#include <QTest>

#include "app/domain/finance/charge_applicable.h"

namespace
{
Horodatage le(int mois, int jour, int heure = 0, int minute = 0, int seconde = 0, int ms = 0)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2025, mois, jour), QTime(heure, minute, seconde, ms)));
}

// QDateTime stops at milliseconds, so a one-microsecond step has to be made on the raw count.
Horodatage plusMicro(const Horodatage& h, qint64 us)
{
    return Horodatage::depuisMicrosecondes(h.microsecondes() + us);
}
} // namespace

// Whether and for how much an expense counts in a period.
class TestChargeApplicable : public QObject
{
    Q_OBJECT

private slots:
    void regle_data();
    void regle();
};

void TestChargeApplicable::regle_data()
{
    QTest::addColumn<QString>("frequence");
    QTest::addColumn<Nombre>("montant");
    QTest::addColumn<Horodatage>("dateDebut");
    QTest::addColumn<std::optional<Horodatage>>("dateFin");
    QTest::addColumn<Horodatage>("debut");
    QTest::addColumn<Horodatage>("fin");
    QTest::addColumn<bool>("applicable");
    QTest::addColumn<Nombre>("attendu");

    const std::optional<Horodatage> sansFin;
    // The ends carry 250 and 750 extra microseconds, so a comparison cut to milliseconds would
    // fail the rows placed 1 µs outside.
    const Horodatage debut = plusMicro(le(3, 1, 8), 250);
    const Horodatage fin = plusMicro(le(3, 31, 18), 750);
    QTest::newRow("ponctuelle à debut")
        << "ponctuelle" << Nombre(500) << debut << sansFin << debut << fin << true << Nombre(500);
    QTest::newRow("ponctuelle à fin")
        << "ponctuelle" << Nombre(500) << fin << sansFin << debut << fin << true << Nombre(500);
    QTest::newRow("ponctuelle 1 µs avant") << "ponctuelle" << Nombre(500) << plusMicro(debut, -1) << sansFin
                                           << debut << fin << false << Nombre(0);
    QTest::newRow("ponctuelle 1 µs après")
        << "ponctuelle" << Nombre(500) << plusMicro(fin, 1) << sansFin << debut << fin << false << Nombre(0);
    // A daily expense counts whole elapsed days plus one: 1 to 31 March is 30 days, plus 1 gives
    // 31, times 1000 is 31000.
    QTest::newRow("journalière sur mars") << "journaliere" << Nombre(1000) << le(3, 1) << sansFin << le(3, 1)
                                          << le(3, 31) << true << Nombre(31000);
    // The count starts at the expense's own start, later than the period's. From 10 January 14:30
    // to the last millisecond of the 31st there are 21 full days, plus 1 gives 22.
    QTest::newRow("journalière 22 jours") << "journaliere" << Nombre(10) << le(1, 10, 14, 30) << sansFin
                                          << le(1, 1) << le(1, 31, 23, 59, 59, 999) << true << Nombre(220);
    // Same expense, but the period stops at midnight on the 31st: 20 full days have passed, plus 1
    // gives 21.
    QTest::newRow("journalière 21 jours") << "journaliere" << Nombre(10) << le(1, 10, 14, 30) << sansFin
                                          << le(1, 1) << le(1, 31) << true << Nombre(210);
    QTest::newRow("journalière finie avant")
        << "journaliere" << Nombre(10) << le(1, 1) << std::optional<Horodatage>(plusMicro(debut, -1)) << debut
        << fin << false << Nombre(0);
    QTest::newRow("journalière commencée après")
        << "journaliere" << Nombre(10) << plusMicro(fin, 1) << sansFin << debut << fin << false << Nombre(0);
    // A real amount stays real through the multiplication: 3 days at 2.5 give 7.5.
    QTest::newRow("journalière réelle")
        << "journaliere" << Nombre(2.5) << le(3, 1) << sansFin << le(3, 1) << le(3, 3) << true << Nombre(7.5);
    // The expense ends before the period does, so its end bounds the count: 1 to 5 March is 5
    // days, hence 50.
    QTest::newRow("journalière bornée par sa fin")
        << "journaliere" << Nombre(10) << le(2, 1) << std::optional<Horodatage>(le(3, 5)) << le(3, 1)
        << le(3, 31) << true << Nombre(50);
    const Horodatage ilYAUnAn = Horodatage::depuisQDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    // Monthly amounts are neither multiplied nor prorated: a year-long period and the single day
    // of the next row both give 50000.
    QTest::newRow("mensuelle sur un an") << "mensuelle" << Nombre(50000) << ilYAUnAn << sansFin << ilYAUnAn
                                         << le(3, 1) << true << Nombre(50000);
    QTest::newRow("mensuelle sur un jour") << "mensuelle" << Nombre(50000) << ilYAUnAn << sansFin << le(3, 1)
                                           << le(3, 1, 23) << true << Nombre(50000);
    // An end date equal to the start of the period still overlaps it; the next row ends 1 µs
    // sooner and no longer counts.
    QTest::newRow("annuelle finie à debut")
        << "annuelle" << Nombre(9) << ilYAUnAn << std::optional<Horodatage>(debut) << debut << fin << true
        << Nombre(9);
    QTest::newRow("annuelle finie 1 µs avant")
        << "annuelle" << Nombre(9) << ilYAUnAn << std::optional<Horodatage>(plusMicro(debut, -1)) << debut
        << fin << false << Nombre(0);
    QTest::newRow("trimestrielle commencée après")
        << "trimestrielle" << Nombre(9) << plusMicro(fin, 1) << sansFin << debut << fin << false << Nombre(0);
    QTest::newRow("fréquence inconnue comme mensuelle")
        << "hebdomadaire" << Nombre(9) << ilYAUnAn << sansFin << debut << fin << true << Nombre(9);
}

void TestChargeApplicable::regle()
{
    QFETCH(QString, frequence);
    QFETCH(Nombre, montant);
    QFETCH(Horodatage, dateDebut);
    QFETCH(std::optional<Horodatage>, dateFin);
    QFETCH(Horodatage, debut);
    QFETCH(Horodatage, fin);
    QFETCH(bool, applicable);
    QFETCH(Nombre, attendu);
    const AppResultatChargeApplicable r =
        chargeApplicablePourPeriode(frequence, montant, dateDebut, dateFin, debut, fin);
    QCOMPARE(r.applicable, applicable);
    QCOMPARE(r.montant, attendu);
    // The integer or real kind is checked apart from the value, as an integer amount must give an
    // integer result.
    QCOMPARE(r.montant.estEntier(), attendu.estEntier());
}

QTEST_APPLESS_MAIN(TestChargeApplicable)
#include "test_charge_applicable.moc"
