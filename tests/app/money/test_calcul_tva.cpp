/*
 * Tests the VAT calculation on a single amount, the check that a rate is valid, and the reading of
 * a number typed by a user. Tables feed the slots, and results are compared as text so that the
 * three amounts and their printed form are checked together. The rows pin down rounding, with
 * halves going away from zero, and the order in which bad arguments are reported. A separate slot
 * checks that negating an amount negates the whole result.
 */
#include <cmath>
#include <limits>

#include <QTest>

#include "app/domain/finance/calcul_tva.h"

class TestCalculTva final : public QObject
{
    Q_OBJECT

private slots:
    void calcul_data();
    void calcul();
    void refus_data();
    void refus();
    void miroirNegatif();
    void textes();
    void tauxValide_data();
    void tauxValide();
    void lecture_data();
    void lecture();
};

void TestCalculTva::calcul_data()
{
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("montant");
    QTest::addColumn<double>("taux");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("1000 HT @18") << 0 << "ht" << 1000.0 << 18.0
                                 << "ResultatTva(ht: 1000.0, tva: 180.0, ttc: 1180.0)";
    // In ttc mode the base is derived by division, 1180 / 1.18 = 1000, and VAT is what remains of
    // the amount, so the two always add up to it.
    QTest::newRow("1180 TTC @18") << 0 << "ttc" << 1180.0 << 18.0
                                  << "ResultatTva(ht: 1000.0, tva: 180.0, ttc: 1180.0)";
    QTest::newRow("-1180 TTC @18") << 0 << "ttc" << -1180.0 << 18.0
                                   << "ResultatTva(ht: -1000.0, tva: -180.0, ttc: -1180.0)";
    // VAT is 1.925, a half in minor units (192.5), and rounds up to 1.93.
    QTest::newRow("10 HT @19.25, 2 decimales")
        << 2 << "ht" << 10.0 << 19.25 << "ResultatTva(ht: 10.0, tva: 1.93, ttc: 11.93)";
    QTest::newRow("25 HT @10: 2.5 arrondi vers le haut")
        << 0 << "ht" << 25.0 << 10.0 << "ResultatTva(ht: 25.0, tva: 3.0, ttc: 28.0)";
    // 3 / 1.2 = 2.5 rounds to 3, which leaves 0 for VAT. Rounding the VAT of 0.5 on its own would
    // give 1, and 3 + 1 would no longer match the TTC of 3.
    QTest::newRow("3 TTC @20: HT 2.5 arrondi vers le haut")
        << 0 << "ttc" << 3.0 << 20.0 << "ResultatTva(ht: 3.0, tva: 0.0, ttc: 3.0)";
    QTest::newRow("taux 0 en HT") << 0 << "ht" << 1234.0 << 0.0
                                  << "ResultatTva(ht: 1234.0, tva: 0.0, ttc: 1234.0)";
    QTest::newRow("taux 0 en TTC") << 0 << "ttc" << 1234.0 << 0.0
                                   << "ResultatTva(ht: 1234.0, tva: 0.0, ttc: 1234.0)";
    // 1001 / 2 = 500.5: the half unit goes to the base, 501, and VAT gets the remaining 500.
    QTest::newRow("taux 100 en TTC, moitié arrondie vers le haut")
        << 0 << "ttc" << 1001.0 << 100.0 << "ResultatTva(ht: 501.0, tva: 500.0, ttc: 1001.0)";
    QTest::newRow("18.00004 compte pour 18")
        << 0 << "ht" << 1000.0 << 18.00004 << "ResultatTva(ht: 1000.0, tva: 180.0, ttc: 1180.0)";
    // Products in binary floating point: 10.005 is stored above 10.005 (10.00500000000000078…), the
    // product is 1000.5000000000001 and gives 1001; 1.005 is stored below, 100.49999999999999 gives 100.
    QTest::newRow("10.005 à 2 décimales: 1001 unités mineures (binaire au-dessus)")
        << 2 << "ht" << 10.005 << 0.0 << "ResultatTva(ht: 10.01, tva: 0.0, ttc: 10.01)";
    QTest::newRow("1.005 à 2 décimales: 100 unités mineures (binaire en dessous)")
        << 2 << "ht" << 1.005 << 0.0 << "ResultatTva(ht: 1.0, tva: 0.0, ttc: 1.0)";
    QTest::newRow("0.125 à 2 décimales: 13 unités mineures")
        << 2 << "ht" << 0.125 << 0.0 << "ResultatTva(ht: 0.13, tva: 0.0, ttc: 0.13)";
    // VAT of -2.5 becomes -3, not -2: halves round away from zero, so a negative amount mirrors
    // the positive one.
    QTest::newRow("-25 HT @10: miroir")
        << 0 << "ht" << -25.0 << 10.0 << "ResultatTva(ht: -25.0, tva: -3.0, ttc: -28.0)";
    // Six is the highest number of decimals accepted in these tables; refus_data shows 7 being
    // refused. VAT is 55000 millionths, printed without trailing zeros.
    QTest::newRow("6 décimales") << 6 << "ht" << 1.0 << 5.5 << "ResultatTva(ht: 1.0, tva: 0.055, ttc: 1.055)";
    QTest::newRow("montant 0") << 2 << "ttc" << 0.0 << 18.0 << "ResultatTva(ht: 0.0, tva: 0.0, ttc: 0.0)";
}

void TestCalculTva::calcul()
{
    QFETCH(int, decimales);
    QFETCH(QString, mode);
    QFETCH(double, montant);
    QFETCH(double, taux);
    QFETCH(QString, attendu);
    QCOMPARE(calculerTva(decimales, mode, montant, taux).texte(), attendu);
}

void TestCalculTva::refus_data()
{
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("montant");
    QTest::addColumn<double>("taux");
    QTest::addColumn<QString>("message");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString msgTaux = QStringLiteral("Le taux de TVA doit être compris entre 0 et 100.");
    // The limits are strict on both sides: 100.5 and -0.01 are refused, while calcul_data accepts
    // exactly 0 and 100.
    QTest::newRow("taux 100.5") << 0 << "ht" << 10.0 << 100.5 << msgTaux;
    QTest::newRow("taux négatif") << 0 << "ht" << 10.0 << -0.01 << msgTaux;
    QTest::newRow("taux NaN") << 0 << "ht" << 10.0 << nan << msgTaux;
    // Modes are case-sensitive, and the message repeats the text as it was given.
    QTest::newRow("mode TTC en majuscules")
        << 0 << "TTC" << 10.0 << 18.0 << QStringLiteral("Mode de prix inconnu : TTC");
    QTest::newRow("montant infini") << 0 << "ht" << inf << 18.0 << QStringLiteral("Montant invalide.");
    QTest::newRow("montant NaN") << 0 << "ttc" << nan << 18.0 << QStringLiteral("Montant invalide.");
    QTest::newRow("7 décimales") << 7 << "ht" << 10.0 << 18.0
                                 << QStringLiteral("Nombre de décimales invalide.");
    QTest::newRow("-1 décimales") << -1 << "ht" << 10.0 << 18.0
                                  << QStringLiteral("Nombre de décimales invalide.");
    // Several faults: the first in the order rate, mode, amount, decimals.
    QTest::newRow("taux et mode faux: le taux") << 9 << "TTC" << inf << 101.0 << msgTaux;
    QTest::newRow("mode, montant, décimales faux: le mode")
        << 9 << "TTC" << inf << 18.0 << QStringLiteral("Mode de prix inconnu : TTC");
    QTest::newRow("montant et décimales faux: le montant")
        << 9 << "ht" << inf << 18.0 << QStringLiteral("Montant invalide.");
}

void TestCalculTva::refus()
{
    QFETCH(int, decimales);
    QFETCH(QString, mode);
    QFETCH(double, montant);
    QFETCH(double, taux);
    QFETCH(QString, message);
    try {
        calculerTva(decimales, mode, montant, taux);
        QFAIL("CalculTvaException attendue");
    } catch (const CalculTvaException& e) {
        QCOMPARE(e.message(), message);
        // texte() adds the class name in front, while message() holds only the sentence.
        QCOMPARE(e.texte(), QStringLiteral("CalculTvaException: ") + message);
    }
}

void TestCalculTva::miroirNegatif()
{
    // Amounts and rates are chosen to include halves, such as 25 at 10 % in ht mode (2.5) and 3 at
    // 20 % in ttc mode (2.5). Rounding halves toward positive infinity would give 3 and -2 for the
    // first and fail here.
    for (const char* mode : {"ht", "ttc"}) {
        for (double montant : {1.0, 3.0, 25.0, 999.0, 1180.0, 12345.0}) {
            for (double taux : {0.0, 5.5, 10.0, 18.0, 19.25, 20.0, 100.0}) {
                const ResultatTva p = calculerTva(0, QString::fromLatin1(mode), montant, taux);
                const ResultatTva n = calculerTva(0, QString::fromLatin1(mode), -montant, taux);
                QCOMPARE(n.ht, -p.ht);
                QCOMPARE(n.tva, -p.tva);
                QCOMPARE(n.ttc, -p.ttc);
                // With 0 decimals the amounts are whole numbers, so this sum carries no binary
                // error.
                QCOMPARE(p.ht + p.tva, p.ttc);
            }
        }
    }
}

void TestCalculTva::textes()
{
    // The integer 10 is stored as a double and prints as 10.0. The outer parentheses keep the
    // commas in the braces from being read as macro arguments.
    QCOMPARE((ResultatTva{10, 1.93, 11.93}).texte(),
             QStringLiteral("ResultatTva(ht: 10.0, tva: 1.93, ttc: 11.93)"));
    QVERIFY_THROWS_EXCEPTION(CalculTvaException, calculerTva(0, QStringLiteral("ht"), 1, 101));
}

void TestCalculTva::tauxValide_data()
{
    QTest::addColumn<double>("taux");
    QTest::addColumn<bool>("valide");
    // Both bounds are valid. Unlike calculerTva, this check answers with a bool instead of
    // throwing.
    QTest::newRow("0") << 0.0 << true;
    QTest::newRow("100") << 100.0 << true;
    QTest::newRow("18") << 18.0 << true;
    // NaN compares false with everything, so a test written as "below 0 or above 100" would let it
    // through.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infini") << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("-0.01") << -0.01 << false;
    QTest::newRow("100.01") << 100.01 << false;
}

void TestCalculTva::tauxValide()
{
    QFETCH(double, taux);
    QFETCH(bool, valide);
    QCOMPARE(tauxTvaValide(taux), valide);
}

void TestCalculTva::lecture_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu"); // texte() of the number, or "rien"

    // Surrounding blanks, tabs included, are dropped, and a comma is read as the decimal separator
    // like a point.
    QTest::newRow("5,5 entouré de blancs") << " \t5,5  "
                                           << "5.5";
    QTest::newRow("point") << "19.25"
                           << "19.25";
    // The written form decides the kind: 18 stays an integer, while 18,0 below becomes a real and
    // prints as 18.0.
    QTest::newRow("entier") << "18"
                            << "18";
    QTest::newRow("entier négatif") << "-12"
                                    << "-12";
    QTest::newRow("signe plus") << "+3"
                                << "3";
    QTest::newRow("réel entier") << "18,0"
                                 << "18.0";
    // An exponent makes the number real even when its value is whole, hence 1000.0 and not 1000.
    QTest::newRow("exposant") << "1e3"
                              << "1000.0";
    QTest::newRow("exposant signé") << "2,5E-2"
                                    << "0.025";
    QTest::newRow("sans chiffre avant la virgule") << ",5"
                                                   << "0.5";
    QTest::newRow("vide") << ""
                          << "rien";
    QTest::newRow("blancs") << "   "
                            << "rien";
    QTest::newRow("lettres") << "abc"
                             << "rien";
    QTest::newRow("deux virgules") << "1,2,5"
                                   << "rien";
    QTest::newRow("signe seul") << "-"
                                << "rien";
    QTest::newRow("exposant vide") << "1e"
                                   << "rien";
    // A blank inside the number is not taken as a thousands separator; the whole text is refused
    // rather than read as 1.
    QTest::newRow("espace au milieu") << "1 000"
                                      << "rien";
    QTest::newRow("infini écrit") << "Infinity"
                                  << "rien";
    QTest::newRow("hexadécimal") << "0x10"
                                 << "rien";
}

void TestCalculTva::lecture()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    const std::optional<Nombre> n = lireNombreSaisi(texte);
    // An empty optional is mapped to the word rien, which no number prints as, so refusals and
    // values can share one column.
    QCOMPARE(n ? n->texte() : QStringLiteral("rien"), attendu);
}

// The slots need no event loop or application object, so this main creates none.
QTEST_APPLESS_MAIN(TestCalculTva)
#include "test_calcul_tva.moc"
