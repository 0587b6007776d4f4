/*
 * Checks the arithmetic behind objectives without a server: the forecast and status at a given
 * moment, the first and last day of a period shifted from a date, and the reading of a stored
 * objective. The current time or date is passed in as an argument, so no clock is needed and the
 * cases stay the same whenever they run.
 */
#include <QTest>

#include "app/core/repositories/money/objectif_repository.h"
#include "app/domain/finance/periode_objectif.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

// The month comes last and defaults to June, the month of the objective under test: le(30) is 30
// June and le(5, 0, 7) is 5 July.
QDateTime le(int jour, int heure = 0, int mois = 6)
{
    return QDateTime(QDate(2025, mois, jour), QTime(heure, 0));
}

} // namespace

class TestObjectifs final : public QObject
{
    Q_OBJECT

private slots:
    void progression_data();
    void progression();
    void periode_data();
    void periode();
    void lectureDuDocument();
};

// June 2025 has 30 days: D the 1st 00:00, F the 30th 00:00.
void TestObjectifs::progression_data()
{
    QTest::addColumn<QDateTime>("maintenant");
    QTest::addColumn<double>("objectif");
    QTest::addColumn<double>("realise");
    QTest::addColumn<double>("prevision");
    QTest::addColumn<double>("pourcentage");
    QTest::addColumn<QString>("statut");
    // The forecast is what is achieved, divided by the days begun, times the days of the period.
    // On the 10th at 10:00, 9 whole days have passed, so 10 are begun: 120000 / 10 × 30 = 360000.
    QTest::newRow("exemple: le 10 à 10 h")
        << le(10, 10) << 300000.0 << 120000.0 << 360000.0 << 40.0 << "depasse";
    // The first day already counts as one, so there is no division by 0: 9000 / 1 × 30 = 270000.
    QTest::newRow("premier jour") << le(1, 15) << 300000.0 << 9000.0 << 270000.0 << 3.0 << "manque";
    QTest::newRow("à la fin: la prévision est le réalisé")
        << le(30) << 90.0 << 90.0 << 90.0 << 100.0 << "atteint";
    // Past the end the forecast stays at the 90 achieved. Counting on to 35 days would bring it
    // down to about 77.
    QTest::newRow("après la fin") << le(5, 0, 7) << 100.0 << 90.0 << 90.0 << 90.0 << "manque";
    // Less than a day before the start is 0 whole days, so one day is counted: 10 / 1 × 30 = 300.
    QTest::newRow("23 h avant le début")
        << QDateTime(QDate(2025, 5, 31), QTime(1, 0)) << 100.0 << 10.0 << 300.0 << 10.0 << "depasse";
    // A full day before the start gives -1 + 1 = 0 days begun; the forecast is then 0 instead of a
    // division by 0.
    QTest::newRow("24 h avant le début")
        << QDateTime(QDate(2025, 5, 31), QTime(0, 0)) << 100.0 << 10.0 << 0.0 << 10.0 << "manque";
    // With a target of 0 the percentage cannot be a ratio: it is 100 as soon as something is
    // achieved, and 0 otherwise, as in the next row.
    QTest::newRow("objectif 0, réalisé positif") << le(10) << 0.0 << 5.0 << 15.0 << 100.0 << "depasse";
    QTest::newRow("objectif 0, rien réalisé") << le(10) << 0.0 << 0.0 << 0.0 << 0.0 << "atteint";
    // One hundredth short is still a miss, so the status must not round the forecast to a whole
    // amount.
    QTest::newRow("court de 0,01") << le(30) << 100.0 << 99.99 << 99.99 << 99.99 << "manque";
    // 100 / 3 × 30 must count as exactly 1000, although a third has no finite decimal or binary
    // form.
    QTest::newRow("projection exacte de l'objectif")
        << le(3) << 1000.0 << 100.0 << 1000.0 << 10.0 << "atteint";
}

void TestObjectifs::progression()
{
    QFETCH(QDateTime, maintenant);
    QFETCH(double, objectif);
    QFETCH(double, realise);
    QFETCH(double, prevision);
    QFETCH(double, pourcentage);
    QFETCH(QString, statut);
    const AppProgressionObjectif p =
        ObjectifRepository::calculerProgression(le(1), le(30), Nombre(objectif), Nombre(realise), maintenant);
    QCOMPARE(p.objectif.versReel(), objectif);
    QCOMPARE(p.realise.versReel(), realise);
    // The forecast comes from a division, so it is compared within 1e-6, and its text is printed
    // on failure. The status below is compared exactly.
    QVERIFY2(qAbs(p.prevision.versReel() - prevision) < 1e-6, qPrintable(p.prevision.texte()));
    QVERIFY(qAbs(p.pourcentage - pourcentage) < 1e-9);
    QCOMPARE(p.statut, statut);
}

void TestObjectifs::periode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("decalage");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QDate>("fin");
    // The offset counts whole periods of the given type, starting from the one that contains the
    // reference date. From February, -2 months lands in December 2024, and the last day follows
    // the length of the month.
    QTest::newRow("mensuel 0") << "mensuel" << 0 << QDate(2025, 2, 1) << QDate(2025, 2, 28);
    QTest::newRow("mensuel -2") << "mensuel" << -2 << QDate(2024, 12, 1) << QDate(2024, 12, 31);
    QTest::newRow("mensuel +12") << "mensuel" << 12 << QDate(2026, 2, 1) << QDate(2026, 2, 28);
    QTest::newRow("trimestriel -1") << "trimestriel" << -1 << QDate(2024, 10, 1) << QDate(2024, 12, 31);
    // Four quarters back from the first quarter of 2025 is the first quarter of 2024: the year
    // changes and the quarter does not.
    QTest::newRow("trimestriel -4") << "trimestriel" << -4 << QDate(2024, 1, 1) << QDate(2024, 3, 31);
    QTest::newRow("trimestriel +4") << "trimestriel" << 4 << QDate(2026, 1, 1) << QDate(2026, 3, 31);
    QTest::newRow("annuel +1") << "annuel" << 1 << QDate(2026, 1, 1) << QDate(2026, 12, 31);
}

// From 15 February 2025.
void TestObjectifs::periode()
{
    QFETCH(QString, type);
    QFETCH(int, decalage);
    QFETCH(QDate, debut);
    QFETCH(QDate, fin);
    // The parentheses around the braces are required, as the macro would otherwise take the comma
    // between debut and fin for one of its own.
    QCOMPARE(periodeObjectif(type, QDate(2025, 2, 15), decalage), (PeriodeObjectif{debut, fin}));
}

void TestObjectifs::lectureDuDocument()
{
    const QDateTime maintenant = le(3, 12);
    // An empty document still gives a usable objective: both dates fall back to the time passed
    // in, while the targets stay absent instead of becoming 0.
    const AppObjectif vide = AppObjectif::depuisFirestore("o1", Carte{}, maintenant);
    QCOMPARE(vide.id, QStringLiteral("o1"));
    QCOMPARE(vide.periodeType, QStringLiteral("mensuel"));
    QCOMPARE(vide.statut, QStringLiteral("en_cours"));
    QCOMPARE(vide.dateDebut, maintenant);
    QCOMPARE(vide.dateFin, maintenant);
    QVERIFY(!vide.objectifCaEnc && !vide.objectifMargeEnc);

    // Unknown codes such as "hebdo" and "xyz" are kept as stored, not replaced by the defaults
    // above.
    const AppObjectif o =
        AppObjectif::depuisFirestore("o2",
                                     Carte{{"periode_type", "hebdo"},
                                           {"date_debut", Horodatage::depuisQDateTime(le(1))},
                                           {"objectif_ca_enc", 500000},
                                           {"objectif_marge_enc", 1500.5},
                                           {"statut", "xyz"},
                                           {"modif_timestamp", Horodatage::depuisQDateTime(le(1))}},
                                     maintenant);
    QCOMPARE(o.periodeType, QStringLiteral("hebdo"));
    QCOMPARE(o.dateDebut, le(1));
    // An integer amount stays an integer, with no ".0" in its text, while 1500.5 is kept as a
    // real.
    QCOMPARE(o.objectifCaEnc->texte(), QStringLiteral("500000"));
    QVERIFY(o.objectifMargeEnc->estReel());
    QCOMPARE(o.statut, QStringLiteral("xyz"));
    // A field that is present with the wrong type throws, unlike a missing one: the text "500" is
    // not converted, and a number is not accepted as a timestamp.
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur, AppObjectif::depuisFirestore("o3", Carte{{"objectif_ca_enc", "500"}}, maintenant));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             AppObjectif::depuisFirestore("o4", Carte{{"modif_timestamp", 12}}, maintenant));
}

QTEST_APPLESS_MAIN(TestObjectifs)
#include "test_objectifs.moc"
