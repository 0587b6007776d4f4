/*
 * Pins down the order and the equality of database values, across types as well as within one. The
 * order is given as one ascending list, and each pair taken from it is compared in both
 * directions. Equality follows numeric value, not storage type, and ignores the key order of maps.
 */
#include <limits>

#include <QTest>

#include "platform/values/comparaison.h"
#include "platform/values/valeur.h"

class TestComparaison : public QObject
{
    Q_OBJECT

private slots:
    // Strings follow code points, not UTF-16 units: U+FFFF comes before U+1F600, although the
    // latter starts with the smaller unit 0xD83D. A list or map that is a prefix of another comes
    // first.
    void ordreStrict()
    {
        // Each value is strictly below the next one.
        const Liste ordre{
            Valeur(),
            false,
            true,
            std::numeric_limits<double>::quiet_NaN(),
            -std::numeric_limits<double>::infinity(),
            std::numeric_limits<qint64>::min(),
            -1.5,
            0,
            0.5,
            1,
            std::numeric_limits<qint64>::max(),
            9.3e18,
            std::numeric_limits<double>::infinity(),
            Horodatage(0, 0),
            Horodatage(0, 1),
            "",
            "B",
            "a",
            "ab",
            u"é",
            u"\uffff",
            u"\U0001F600",
            Valeur::octets(""),
            Valeur::octets("\x01"),
            Valeur::octets("\xff"),
            ReferenceDocument{"a/b"},
            ReferenceDocument{"a/b/c/d"},
            ReferenceDocument{"a0/a"},
            PointGeo{-10, 50},
            PointGeo{1, -5},
            PointGeo{1, 2},
            Liste{},
            Liste{1, 2, 3},
            Liste{1, 2, 3, 1},
            Liste{2},
            Carte{},
            Carte{{"a", 1}},
            Carte{{"a", 1}, {"b", 0}},
            Carte{{"a", 2}},
            Carte{{"b", 0}},
        };
        for (size_t i = 0; i < ordre.size(); ++i) {
            for (size_t j = 0; j < ordre.size(); ++j) {
                const int c = comparerValeurs(ordre[i], ordre[j]);
                // Only the sign of the result matters. With i equal to j the answer must be 0,
                // even for NaN, which C++ == never finds equal to itself.
                const int attendu = i < j ? -1 : (i > j ? 1 : 0);
                if ((c < 0 ? -1 : (c > 0 ? 1 : 0)) != attendu)
                    QFAIL(qPrintable(QStringLiteral("rangs %1 et %2 mal ordonnés").arg(i).arg(j)));
            }
        }
    }

    void egalitesEnBase()
    {
        QVERIFY(egalesEnBase(3, 3.0));
        QVERIFY(egalesEnBase(Liste{1, Carte{{"a", 2.0}}}, Liste{1.0, Carte{{"a", 2}}}));
        QVERIFY(egalesEnBase(Carte{{"a", 1}, {"b", 2}}, Carte{{"b", 2}, {"a", 1}}));
        QVERIFY(!egalesEnBase(1, "1"));
        QVERIFY(!egalesEnBase(Valeur(), false));
        QCOMPARE(classeDeType(1), classeDeType(2.5));
        QVERIFY(classeDeType("a") != classeDeType(1));
    }
};

QTEST_APPLESS_MAIN(TestComparaison)
#include "test_comparaison.moc"
