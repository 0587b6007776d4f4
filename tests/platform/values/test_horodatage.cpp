/*
 * Tests timestamps held as whole seconds since 1970 plus nanoseconds, in both directions between
 * that pair and RFC 3339 text. Data tables feed the reading, refusal and writing tests, and each
 * written form is read back as well. Conversions to microseconds, milliseconds and QDateTime are
 * checked for what they cut off. Before 1970 the seconds round down and the nanoseconds stay
 * positive.
 */
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"

class TestHorodatage : public QObject
{
    Q_OBJECT

private slots:
    void lecture_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<qint64>("secondes");
        QTest::addColumn<int>("nanos");
        // 2024-03-01T08:00:00Z = 1709280000
        QTest::newRow("decalage et demi-seconde")
            << "2024-03-01T10:00:00.5+02:00" << qint64(1709280000) << 500000000;
        QTest::newRow("zulu sans fraction") << "2024-03-01T08:00:00Z" << qint64(1709280000) << 0;
        QTest::newRow("neuf chiffres") << "2024-03-01T08:00:00.123456789Z" << qint64(1709280000) << 123456789;
        QTest::newRow("un chiffre") << "2024-03-01T08:00:00.1Z" << qint64(1709280000) << 100000000;
        // Subtracting a negative offset moves the time forward: 02:30 + 05:30 = 08:00 UTC.
        QTest::newRow("decalage negatif") << "2024-03-01T02:30:00-05:30" << qint64(1709280000) << 0;
        // A quarter of a second before 1970 is -1 s + 750000000 ns, not 0 s with a negative
        // fraction.
        QTest::newRow("avant 1970") << "1969-12-31T23:59:59.75Z" << qint64(-1) << 750000000;
    }

    void lecture()
    {
        QFETCH(QString, texte);
        QFETCH(qint64, secondes);
        QFETCH(int, nanos);
        const Horodatage h = Horodatage::depuisRfc3339(texte);
        QCOMPARE(h.secondes(), secondes);
        QCOMPARE(h.nanosecondes(), nanos);
    }

    void refus_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::newRow("sans zone") << "2024-03-01T10:00:00";
        // Nine digits already reach the nanosecond; a tenth is refused, not rounded away.
        QTest::newRow("dix chiffres") << "2024-03-01T10:00:00.1234567890Z";
        QTest::newRow("fraction vide") << "2024-03-01T10:00:00.Z";
        // Has the right shape but 2024 has only 29 days in February, so the calendar is checked
        // and not just the format.
        QTest::newRow("date impossible") << "2024-02-30T10:00:00Z";
        QTest::newRow("heure impossible") << "2024-03-01T24:00:00Z";
        QTest::newRow("reste en trop") << "2024-03-01T10:00:00Zx";
        QTest::newRow("vide") << "";
    }

    void refus()
    {
        QFETCH(QString, texte);
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, Horodatage::depuisRfc3339(texte));
    }

    void ecriture_data()
    {
        QTest::addColumn<qint64>("secondes");
        QTest::addColumn<qint64>("nanos");
        QTest::addColumn<QString>("attendu");
        // The fraction is written with 0, 3, 6 or 9 digits, the shortest of these that loses
        // nothing: 500000000 ns gives .500 and 1 ns needs all nine.
        QTest::newRow("0 chiffre") << qint64(1709280000) << qint64(0) << "2024-03-01T08:00:00Z";
        QTest::newRow("3 chiffres") << qint64(1709280000) << qint64(500000000) << "2024-03-01T08:00:00.500Z";
        QTest::newRow("6 chiffres") << qint64(1709280000) << qint64(589793000)
                                    << "2024-03-01T08:00:00.589793Z";
        QTest::newRow("9 chiffres") << qint64(1709280000) << qint64(1) << "2024-03-01T08:00:00.000000001Z";
        QTest::newRow("avant 1970") << qint64(-1) << qint64(750000000) << "1969-12-31T23:59:59.750Z";
        QTest::newRow("29 février") << qint64(951782400) << qint64(0) << "2000-02-29T00:00:00Z";
        // First second of year 1; the next row holds the last nanosecond of year 9999.
        QTest::newRow("an 1") << qint64(-62135596800) << qint64(0) << "0001-01-01T00:00:00Z";
        QTest::newRow("an 9999") << qint64(253402300799) << qint64(999999999)
                                 << "9999-12-31T23:59:59.999999999Z";
    }

    // The date part agrees with QDate's calendar from year 1 to 9999.
    void ecritureCommeQDate()
    {
        const QDate epoque(1970, 1, 1);
        // The bounds are 0001-01-01 and 9999-12-31 counted in days from 1970. A step of 367 is
        // longer than a year, so the date drifts through the calendar instead of landing on the
        // same day. The added 3661 seconds are 1 h 1 min 1 s, hence the fixed T01:01:01Z.
        for (qint64 jours = -719162; jours <= 2932896; jours += 367) {
            const QString texte = Horodatage(jours * 86400 + 3661, 0).versRfc3339();
            QCOMPARE(texte, epoque.addDays(jours).toString(Qt::ISODate) + QStringLiteral("T01:01:01Z"));
        }
    }

    void ecriture()
    {
        QFETCH(qint64, secondes);
        QFETCH(qint64, nanos);
        QFETCH(QString, attendu);
        const Horodatage h(secondes, nanos);
        QCOMPARE(h.versRfc3339(), attendu);
        QCOMPARE(Horodatage::depuisRfc3339(attendu), h);
    }

    void microsecondesEtQDateTime()
    {
        const Horodatage h(1709280000, 123456789);
        QCOMPARE(h.tronqueMicrosecondes().nanosecondes(), 123456000);
        QCOMPARE(h.microsecondes(), qint64(1709280000123456));
        // One microsecond before 1970 becomes -1 s + 999999000 ns, by the same rounding down as in
        // the text form.
        QCOMPARE(Horodatage::depuisMicrosecondes(-1), Horodatage(-1, 999999000));
        QCOMPARE(Horodatage::depuisMillisecondes(1709280000123).nanosecondes(), 123000000);
        QVERIFY(Horodatage(5, 1) < Horodatage(5, 2));
        QVERIFY(Horodatage(4, 999999999) < Horodatage(5, 0));

        // QDateTime stops at the millisecond: 123456789 ns comes out as .123, and converting back
        // gives 123000000 ns.
        const QDateTime utc = h.versQDateTimeUtc();
        QCOMPARE(utc.timeSpec(), Qt::UTC);
        QCOMPARE(utc.toString(Qt::ISODateWithMs), QStringLiteral("2024-03-01T08:00:00.123Z"));
        // TZ is Africa/Douala (UTC+1) in the tests.
        QCOMPARE(h.versQDateTimeLocale().time().hour(), 9);
        QCOMPARE(Horodatage::depuisQDateTime(utc), Horodatage(1709280000, 123000000));
    }
};

QTEST_APPLESS_MAIN(TestHorodatage)
#include "test_horodatage.moc"
