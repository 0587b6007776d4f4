/*
 * Fixes the text form of numbers: integers get plain digits, reals keep a decimal part or an
 * exponent so that the two stay distinct, and special reals become words. The rows of reels_data()
 * feed reels(), which also reads finite texts back.
 */
#include <limits>

#include <QTest>

#include "platform/values/texte_nombre.h"

class TestTexteNombre : public QObject
{
    Q_OBJECT

private slots:
    void reels_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("entier") << 12.0 << "12.0";
        QTest::newRow("demi") << 2.5 << "2.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negatif") << -2.25 << "-2.25";
        // One millionth is the smallest power of ten written out in full; 1e-7 takes an exponent.
        // At the other end the change comes between 1e20 and 1e21.
        QTest::newRow("un millionieme") << 0.000001 << "0.000001";
        QTest::newRow("sous un millionieme") << 1e-7 << "1e-7";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000.0";
        QTest::newRow("1.5e21") << 1.5e21 << "1.5e+21";
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("tiers") << 1.0 / 3 << "0.3333333333333333";
        QTest::newRow("dixieme") << 0.1 << "0.1";
        // The digits are those needed to tell this double from its neighbours, so it is not shown
        // as 0.3.
        QTest::newRow("somme flottante") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("taux") << 19.25 << "19.25";
        QTest::newRow("petit negatif") << -1.5e-9 << "-1.5e-9";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::newRow("infini") << std::numeric_limits<double>::infinity() << "Infinity";
        QTest::newRow("moins infini") << -std::numeric_limits<double>::infinity() << "-Infinity";
    }

    void reels()
    {
        QFETCH(double, x);
        QFETCH(QString, attendu);
        QCOMPARE(texteNombre(x), attendu);
        // NaN and the infinities are written as words, so only finite values are read back as
        // numbers.
        if (std::isfinite(x))
            QCOMPARE(attendu.toDouble(), x);
    }

    void entiers()
    {
        QCOMPARE(texteNombre(qint64(12)), QStringLiteral("12"));
        QCOMPARE(texteNombre(qint64(-42)), QStringLiteral("-42"));
        // The opposite of this minimum does not fit in a qint64, so writing a sign and then the
        // negated value would overflow.
        QCOMPARE(texteNombre(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
    }
};

QTEST_APPLESS_MAIN(TestTexteNombre)
#include "test_texte_nombre.moc"
