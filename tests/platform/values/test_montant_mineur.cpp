/*
 * Checks how a real amount becomes a count of minor units: an amount and its number of decimals
 * make a MontantMineur, which is read back as units, as a stored Valeur and as a rounded whole
 * number. The data rows feed arrondi(), while the other slots cover sums, comparisons, quantities
 * and refused input. Expected figures are written by hand, so a change of rounding rule shows up
 * here.
 */
#include <limits>

#include <QTest>

#include "platform/values/erreur.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/valeur.h"

// Amounts in minor units: the rounding of a stored real, the kind of the stored result, the bounds.
class TestMontantMineur : public QObject
{
    Q_OBJECT

private slots:
    void arrondi_data()
    {
        QTest::addColumn<Nombre>("montant");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<qint64>("unites");
        QTest::addColumn<Valeur>("stocke");
        QTest::addColumn<qint64>("entier");
        // The sum is 0.30000000000000004 in binary; with two decimals it must become 30 units and
        // be stored as 0.3.
        QTest::newRow("somme binaire") << Nombre(0.1 + 0.2) << 2 << qint64(30) << Valeur(0.3) << qint64(0);
        QTest::newRow("résidu d'un solde")
            << Nombre(10.3 - 10.1 - 0.2) << 2 << qint64(0) << Valeur(0) << qint64(0);
        // 1.005 is held slightly below its written value, so multiplying by 100 and rounding would
        // give 100; the expected 101 follows the decimal digits as written.
        QTest::newRow("demi centime écrit") << Nombre(1.005) << 2 << qint64(101) << Valeur(1.01) << qint64(1);
        QTest::newRow("demi négatif") << Nombre(-2.5) << 0 << qint64(-3) << Valeur(-3) << qint64(-3);
        // A whole result is stored as an integer even when it came from a real: 1000.0 gives
        // Valeur(1000), and arrondi() checks that kind too.
        QTest::newRow("réel entier") << Nombre(1000.0) << 2 << qint64(100000) << Valeur(1000) << qint64(1000);
        QTest::newRow("entier XAF") << Nombre(1500) << 0 << qint64(1500) << Valeur(1500) << qint64(1500);
        QTest::newRow("réel en XAF") << Nombre(250.4) << 0 << qint64(250) << Valeur(250) << qint64(250);
        // A half unit: whole numbers are shown rounded away from zero, whatever the binary residue.
        QTest::newRow("demi unité") << Nombre(1.4999999999999998) << 2 << qint64(150) << Valeur(1.5)
                                    << qint64(2);
        QTest::newRow("demi unité négative")
            << Nombre(-0.5) << 2 << qint64(-50) << Valeur(-0.5) << qint64(-1);
        QTest::newRow("sous la demi") << Nombre(-2.49) << 2 << qint64(-249) << Valeur(-2.49) << qint64(-2);
        QTest::newRow("grand réel") << Nombre(123456789012.34) << 2 << qint64(12345678901234)
                                    << Valeur(123456789012.34) << qint64(123456789012);
    }
    void arrondi()
    {
        QFETCH(Nombre, montant);
        QFETCH(int, decimales);
        QFETCH(qint64, unites);
        QFETCH(Valeur, stocke);
        QFETCH(qint64, entier);
        const MontantMineur m(montant, decimales);
        QCOMPARE(m.arrondiEntier(), entier);
        QCOMPARE(m.unites(), unites);
        QCOMPARE(m.versValeur(), stocke);
        QCOMPARE(m.versValeur().estEntier(), stocke.estEntier());
    }

    void sommesEtComparaisons()
    {
        const auto eur = [](double x) { return MontantMineur(Nombre(x), 2); };
        QVERIFY(eur(10.30) - eur(10.10) - eur(0.20) == eur(0));
        QVERIFY(eur(0.1) + eur(0.2) == eur(0.3));
        // As plain doubles 0.1 + 0.2 is greater than 0.3; in units both sides are 30.
        QVERIFY(!(eur(0.3) > eur(0.1) + eur(0.2)));
        QCOMPARE((eur(10.10) - eur(10)).versValeur(), Valeur(0.1));
        // A text value gives zero units here instead of throwing.
        QCOMPARE(MontantMineur::depuisValeur(Valeur(QStringLiteral("x")), 2).unites(), qint64(0));
        QCOMPARE(arrondirMontant(Nombre(0.30000000000000004), 2).texte(), QStringLiteral("0.3"));
    }

    void quantites()
    {
        QCOMPARE(arrondirQuantite(Nombre(0.8) - Nombre(0.7)).texte(), QStringLiteral("0.1"));
        QCOMPARE(arrondirQuantite(Nombre(0.7) + Nombre(0.1)).texte(), QStringLiteral("0.8"));
        QCOMPARE(arrondirQuantite(Nombre(3)).texte(), QStringLiteral("3"));
        // Unlike an amount, a whole real quantity stays real: 2.0 keeps its decimal, while the
        // integer 3 is written without one.
        QCOMPARE(arrondirQuantite(Nombre(2.0)).texte(), QStringLiteral("2.0"));
    }

    void horsLimites()
    {
        // 1e300 cannot fit a 64-bit count of units, so it must throw rather than overflow.
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, MontantMineur(Nombre(1e300), 2));
        QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                                 MontantMineur(Nombre(std::numeric_limits<double>::infinity()), 0));
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, MontantMineur(Nombre(1), 7));
    }
};

QTEST_APPLESS_MAIN(TestMontantMineur)
#include "test_montant_mineur.moc"
