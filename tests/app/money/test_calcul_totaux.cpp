/*
 * Tests how document lines, a price mode and a global discount become totals and VAT groups, and
 * how a unit price and rate are picked for a document. The worked cases are table rows: Qt Test
 * runs a slot once per row of its _data twin, and the slot reads the columns back by name and
 * type. Two helpers flatten a result to text, so one comparison covers both the amounts and their
 * integer or real kind. Other slots check properties such as independence from line order, plus
 * refusals and the map form of the groups.
 */
#include <limits>

#include <QRandomGenerator>
#include <QTest>

#include "app/domain/finance/calcul_tva.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/values/valeur.h"

namespace
{

using Lignes = QList<LigneTotaux>;

// "taux:base:tva" per group, joined by " | ", with the numbers' own text (integers vs reals).
QString groupes(const ResultatTotaux& r)
{
    // Groups are written in the order the result holds them, so comparing this text also checks
    // their ascending rates. A rate given as 18 prints as 18, while the amounts print as reals.
    QStringList t;
    for (const GroupeTva& g : r.groupes)
        t << g.taux.texte() + QLatin1Char(':') + Nombre(g.baseHt).texte() + QLatin1Char(':') +
                 Nombre(g.montantTva).texte();
    return t.join(QStringLiteral(" | "));
}

// "lignes/remise/ttc/base/tva" with the numbers' own text.
QString totaux(const ResultatTotaux& r)
{
    return QStringList{r.totalHt.texte(), r.remiseGlobale.texte(), r.totalTtc.texte(), r.baseHt.texte(),
                       r.montantTva.texte()}
        .join(QLatin1Char('/'));
}

} // namespace

// Qt Test calls the private slots in declaration order and takes a slot named X_data as the row
// supplier of X. Renaming one without the other leaves the QFETCH calls with no data to read.
class TestCalculTotaux final : public QObject
{
    Q_OBJECT

private slots:
    void avecTva_data();
    void avecTva();
    void sansTva_data();
    void sansTva();
    void ordreDesLignesIndifferent();
    void invariants();
    void refus_data();
    void refus();
    void aucuneLigneAvecDecimalesInvalides();
    void cartes();
    void sousTotal();
    void prixEtTaux_data();
    void prixEtTaux();
};

void TestCalculTotaux::avecTva_data()
{
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Lignes>("lignes");
    QTest::addColumn<Nombre>("remise");
    QTest::addColumn<QString>("attenduTotaux");
    QTest::addColumn<QString>("attenduGroupes");

    // The discount is spread in proportion to the group totals: 300 x 2000 / 2500 = 240 at 18 %
    // and 60 at 0 %, leaving bases of 1760 and 440. VAT is 316.8, rounded to 317.
    QTest::newRow("HT 1000x2 @18 + 500 @0, remise 300")
        << 0 << "ht" << Lignes{{1000, 2, 0, 18}, {500, 1, 0, 0}} << Nombre(300)
        << "2500.0/300.0/2517.0/2200.0/317.0"
        << "0:440.0:0.0 | 18:1760.0:317.0";
    QTest::newRow("TTC 1180 @18") << 0 << "ttc" << Lignes{{1180, 1, 0, 18}} << Nombre(0)
                                  << "1180.0/0.0/1180.0/1000.0/180.0"
                                  << "18:1000.0:180.0";
    // Two lines at one rate form a single group. In ttc mode the discount comes off the
    // tax-included amount, 17700 - 1000 = 16700; the base is 16700 / 1.18 = 14152.54, rounded to
    // 14153, and VAT is the rest, 2547.
    QTest::newRow("TTC 11800 + 5900 @18, remise 1000")
        << 0 << "ttc" << Lignes{{11800, 1, 0, 18}, {5900, 1, 0, 18}} << Nombre(1000)
        << "17700.0/1000.0/16700.0/14153.0/2547.0"
        << "18:14153.0:2547.0";
    QTest::newRow("2 décimales, 0.125 @20: 13 unités mineures")
        << 2 << "ht" << Lignes{{0.125, 1, 0, 20}} << Nombre(0) << "0.13/0.0/0.16/0.13/0.03"
        << "20:0.13:0.03";
    // A third of 100 is 33.33, so each group gets 33 and one unit is left over. With equal totals
    // it goes to the lowest rate, whose base is 66 against 67; without it the bases would add up
    // to 201 instead of 200.
    QTest::newRow("trois groupes égaux, remise 100: reste au 5 %")
        << 0 << "ht" << Lignes{{100, 1, 0, 20}, {100, 1, 0, 10}, {100, 1, 0, 5}} << Nombre(100)
        << "300.0/100.0/223.0/200.0/23.0"
        << "5:66.0:3.0 | 10:67.0:7.0 | 20:67.0:13.0";
    // Lines adding up to -10 give no usable proportion, so the 5 % group bears the whole 50: 0 -
    // 50 = -50. Its VAT of -2.5 rounds away from zero to -3, and the other group's -1.8 to -2.
    QTest::newRow("somme des lignes <= 0: toute la remise au taux le plus bas")
        << 0 << "ht" << Lignes{{-10, 1, 0, 18}, {0, 1, 0, 5}} << Nombre(50) << "-10.0/50.0/-65.0/-60.0/-5.0"
        << "5:-50.0:-3.0 | 18:-10.0:-2.0";
    // The first line is worth 100 - 150 = -50 and takes no share, so the 5 % group bears all 100
    // and drops to 900. VAT is 45 - 9 = 36.
    QTest::newRow("remise de ligne > ligne: pas de part, base et TVA négatives")
        << 0 << "ht" << Lignes{{100, 1, 150, 18}, {1000, 1, 0, 5}} << Nombre(100)
        << "950.0/100.0/886.0/850.0/36.0"
        << "5:900.0:45.0 | 18:-50.0:-9.0";
    // The group shows the rate of its last line, so line order can change this text. The lines
    // sharing a rate in ordreDesLignesIndifferent have identical rates, which avoids that.
    QTest::newRow("5.5 et 5.50001 partagent une clé, taux de la dernière ligne")
        << 0 << "ht" << Lignes{{100, 1, 0, 5.5}, {100, 1, 0, 5.50001}} << Nombre(0)
        << "200.0/0.0/211.0/200.0/11.0"
        << "5.50001:200.0:11.0";
    // Without lines the discount is still reported but not applied. 1.005 is stored just below its
    // decimal value, so it becomes 100 minor units and prints as 1.0.
    QTest::newRow("aucune ligne: remise arrondie en unités mineures")
        << 2 << "ht" << Lignes{} << Nombre(1.005) << "0.0/1.0/0.0/0.0/0.0"
        << "";
    QTest::newRow("remise négative, reste négatif au plus grand total")
        << 0 << "ht" << Lignes{{100, 1, 0, 0}, {200, 1, 0, 18}} << Nombre(-100)
        << "300.0/-100.0/448.0/400.0/48.0"
        << "0:133.0:0.0 | 18:267.0:48.0";
    QTest::newRow("quantité réelle et remise de ligne, 2 décimales, TTC")
        << 2 << "ttc" << Lignes{{12.5, 1.5, 0.75, 19.25}} << Nombre(1.005) << "18.0/1.0/17.0/14.26/2.74"
        << "19.25:14.26:2.74";
}

void TestCalculTotaux::avecTva()
{
    QFETCH(int, decimales);
    QFETCH(QString, mode);
    QFETCH(Lignes, lignes);
    QFETCH(Nombre, remise);
    QFETCH(QString, attenduTotaux);
    QFETCH(QString, attenduGroupes);

    const ResultatTotaux r = calculerTotaux(true, decimales, lignes, mode, remise);
    QCOMPARE(totaux(r), attenduTotaux);
    QCOMPARE(groupes(r), attenduGroupes);
    QVERIFY(r.avecTva);
    QCOMPARE(r.modePrix, mode);

    // The sums of the groups are the totals, and TTC = base + VAT.
    double base = 0;
    double tva = 0;
    for (const GroupeTva& g : r.groupes) {
        base += g.baseHt;
        tva += g.montantTva;
    }
    // QCOMPARE on doubles tolerates a tiny relative difference, which absorbs the binary error of
    // adding decimal amounts.
    QCOMPARE(base, r.baseHt.versReel());
    QCOMPARE(tva, r.montantTva.versReel());
    QCOMPARE(r.baseHt.versReel() + r.montantTva.versReel(), r.totalTtc.versReel());
}

void TestCalculTotaux::sansTva_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Lignes>("lignes");
    QTest::addColumn<Nombre>("remise");
    QTest::addColumn<QString>("attendu");

    // Without VAT nothing is rounded to minor units, so integer input stays integer: 2000 - 100 +
    // 500 = 2400, less 300 is 2100. The rates have no effect.
    QTest::newRow("entiers: tout reste entier")
        << "ht" << Lignes{{1000, 2, 100, 18}, {500, 1, 0, 5}} << Nombre(300) << "2400/300/2100/2100/0";
    QTest::newRow("mode ttc ignoré, rien d'arrondi")
        << "ttc" << Lignes{{0.125, 1, 0, 18}} << Nombre(0.0625) << "0.125/0.0625/0.0625/0.0625/0";
    QTest::newRow("mode inconnu et taux invalide non vérifiés")
        << "TTC" << Lignes{{10, 1, 0, 250}} << Nombre(0) << "10/0/10/10/0";
    // Unlike the VAT path, where an empty document totals 0, the discount is subtracted here and
    // the total becomes -50.
    QTest::newRow("aucune ligne: moins la remise") << "ht" << Lignes{} << Nombre(50) << "0/50/-50/-50/0";
}

void TestCalculTotaux::sansTva()
{
    QFETCH(QString, mode);
    QFETCH(Lignes, lignes);
    QFETCH(Nombre, remise);
    QFETCH(QString, attendu);

    const ResultatTotaux r = calculerTotaux(false, 0, lignes, mode, remise);
    QCOMPARE(totaux(r), attendu);
    QVERIFY(r.groupes.isEmpty());
    QVERIFY(!r.avecTva);
    QCOMPARE(r.modePrix, QStringLiteral("ht"));
}

void TestCalculTotaux::ordreDesLignesIndifferent()
{
    const Lignes a{{1000, 3, 10, 18}, {250, 1, 0, 5.5}, {99, 7, 0, 0}, {40, 2, 5, 18}};
    const Lignes b{a[3], a[1], a[0], a[2]};
    for (const char* mode : {"ht", "ttc"}) {
        const ResultatTotaux ra = calculerTotaux(true, 0, a, QString::fromLatin1(mode), Nombre(137));
        const ResultatTotaux rb = calculerTotaux(true, 0, b, QString::fromLatin1(mode), Nombre(137));
        QCOMPARE(totaux(ra), totaux(rb));
        QCOMPARE(groupes(ra), groupes(rb));
    }
}

// Over many generated documents: bases and VAT sum to the totals, TTC = base + VAT, in "ttc" mode the
// TTC total is the lines' total minus the discount, all in whole minor units.
void TestCalculTotaux::invariants()
{
    // The fixed seed draws the same documents on each run, so a failure can be reproduced. Adding
    // or removing a draw shifts all that follow.
    QRandomGenerator alea(20261215);
    const double tauxPossibles[] = {0, 5, 5.5, 10, 18, 19.25, 20};
    for (int essai = 0; essai < 2000; ++essai) {
        const int decimales = alea.bounded(4);
        qint64 f = 1;
        for (int i = 0; i < decimales; ++i)
            f *= 10;
        Lignes lignes;
        const int n = alea.bounded(6);
        for (int i = 0; i < n; ++i) {
            // Integer and two-decimal prices are mixed; with 0 or 1 decimals, some must be rounded
            // to fit minor units. A line discount of up to 49 can exceed a cheap line and make its
            // total negative.
            const Nombre prix =
                alea.bounded(2) ? Nombre(alea.bounded(100000)) : Nombre(alea.bounded(100000) / 100.0);
            lignes.append({prix, Nombre(1 + alea.bounded(5)), Nombre(alea.bounded(50)),
                           tauxPossibles[alea.bounded(7)]});
        }
        const Nombre remise(alea.bounded(-100, 2000));
        // Without lines there is no group and every total is 0 (checked elsewhere).
        if (lignes.isEmpty())
            continue;
        const QString mode = alea.bounded(2) ? QStringLiteral("ht") : QStringLiteral("ttc");
        const ResultatTotaux r = calculerTotaux(true, decimales, lignes, mode, remise);
        // Integers let the sums below be compared exactly. llround absorbs the binary error of
        // products such as 0.29 x 100, which a plain cast would truncate to 28.
        const auto mineures = [f](double x) {
            const double m = x * static_cast<double>(f);
            return std::llround(m);
        };
        qint64 base = 0;
        qint64 tva = 0;
        for (int i = 0; i < r.groupes.size(); ++i) {
            const GroupeTva& g = r.groupes[i];
            QCOMPARE(static_cast<double>(mineures(g.baseHt)) / static_cast<double>(f), g.baseHt);
            base += mineures(g.baseHt);
            tva += mineures(g.montantTva);
            // Strictly ascending rates also prove that no rate appears in two groups.
            if (i > 0)
                QVERIFY(r.groupes[i - 1].taux < g.taux);
        }
        QCOMPARE(base, mineures(r.baseHt.versReel()));
        QCOMPARE(tva, mineures(r.montantTva.versReel()));
        QCOMPARE(base + tva, mineures(r.totalTtc.versReel()));
        if (mode == QLatin1String("ttc"))
            QCOMPARE(mineures(r.totalTtc.versReel()),
                     mineures(r.totalHt.versReel()) - mineures(r.remiseGlobale.versReel()));
        else
            QCOMPARE(base, mineures(r.totalHt.versReel()) - mineures(r.remiseGlobale.versReel()));
    }
}

void TestCalculTotaux::refus_data()
{
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Lignes>("lignes");
    QTest::addColumn<QString>("message");

    const QString ligneInvalide = QStringLiteral("Le taux de TVA d'une ligne est invalide.");
    // Both the mode and the rate are wrong, so the message shows that the mode is checked first.
    QTest::newRow("mode inconnu, avant les lignes")
        << 0 << "TTC" << Lignes{{10, 1, 0, 250}} << QStringLiteral("Mode de prix inconnu : TTC");
    QTest::newRow("taux > 100") << 0 << "ht" << Lignes{{10, 1, 0, 18}, {10, 1, 0, 100.01}} << ligneInvalide;
    QTest::newRow("taux négatif") << 0 << "ht" << Lignes{{10, 1, 0, -1}} << ligneInvalide;
    QTest::newRow("taux NaN") << 0 << "ttc" << Lignes{{10, 1, 0, std::numeric_limits<double>::quiet_NaN()}}
                              << ligneInvalide;
    QTest::newRow("7 décimales") << 7 << "ht" << Lignes{{10, 1, 0, 18}}
                                 << QStringLiteral("Nombre de décimales invalide.");
}

void TestCalculTotaux::refus()
{
    QFETCH(int, decimales);
    QFETCH(QString, mode);
    QFETCH(Lignes, lignes);
    QFETCH(QString, message);
    try {
        calculerTotaux(true, decimales, lignes, mode, Nombre(0));
        // QFAIL records the failure and returns from the slot, so a call that throws nothing
        // cannot pass as a refusal.
        QFAIL("CalculTvaException attendue");
    } catch (const CalculTvaException& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestCalculTotaux::aucuneLigneAvecDecimalesInvalides()
{
    // The same 7 decimals are refused in refus_data, where there is a line to compute. With none,
    // the call returns zero totals.
    const ResultatTotaux r = calculerTotaux(true, 7, {}, QStringLiteral("ht"), Nombre(0));
    QVERIFY(r.groupes.isEmpty());
    QCOMPARE(r.totalTtc.texte(), QStringLiteral("0.0"));
}

void TestCalculTotaux::cartes()
{
    const ResultatTotaux r =
        calculerTotaux(true, 0, {{1000, 2, 0, 18}, {500, 1, 0, 0}}, QStringLiteral("ht"), Nombre(300));
    const Liste maps = r.parTauxMaps();
    QCOMPARE(maps.size(), size_t(2));
    const Carte attendu0{{QStringLiteral("taux"), Valeur(0)},
                         {QStringLiteral("base_ht"), Valeur(440.0)},
                         {QStringLiteral("montant_tva"), Valeur(0.0)}};
    const Carte attendu1{{QStringLiteral("taux"), Valeur(18)},
                         {QStringLiteral("base_ht"), Valeur(1760.0)},
                         {QStringLiteral("montant_tva"), Valeur(317.0)}};
    QVERIFY(maps[0] == Valeur(attendu0));
    QVERIFY(maps[1] == Valeur(attendu1));
    // The keys are compared as a list, so their order counts too. The extra parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    QCOMPARE(maps[1].carte().cles(), (QStringList{"taux", "base_ht", "montant_tva"}));

    // The rate keeps the kind the line gave it.
    const GroupeTva g{Nombre(5.5), 100, 5.5};
    QVERIFY(g.versMap()[QStringLiteral("taux")] == Valeur(5.5));
}

void TestCalculTotaux::sousTotal()
{
    QCOMPARE(sousTotalLigne(1000, 2, 100).texte(), QStringLiteral("1900"));
    QCOMPARE(sousTotalLigne(1000, 2.0, 100).texte(), QStringLiteral("1900.0"));
    QCOMPARE(sousTotalLigne(0.1, 3, 0).texte(), QStringLiteral("0.30000000000000004")); // unrounded
    // A discount above the line's value is not clamped to 0; the negative groups in avecTva_data
    // depend on this.
    QCOMPARE(sousTotalLigne(10, 1, 15).texte(), QStringLiteral("-5"));
}

void TestCalculTotaux::prixEtTaux_data()
{
    QTest::addColumn<bool>("articleTva");
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<std::optional<double>>("prixTtc");
    QTest::addColumn<bool>("boutiqueTva");
    QTest::addColumn<double>("taux");
    QTest::addColumn<double>("prixHt");
    QTest::addColumn<double>("attenduPrix");
    QTest::addColumn<double>("attenduTaux");

    // A typed empty optional is needed because streaming std::nullopt would not match the column's
    // type.
    const std::optional<double> aucun;
    // The stored 1200 wins over the 1180 that 1000 at 18 % would give.
    QTest::newRow("ttc, prix TTC stocké")
        << true << 0 << "ttc" << std::optional<double>(1200) << true << 18.0 << 1000.0 << 1200.0 << 18.0;
    QTest::newRow("ttc, TTC calculé")
        << true << 0 << "ttc" << aucun << true << 18.0 << 1000.0 << 1180.0 << 18.0;
    QTest::newRow("ttc, TTC calculé à 2 décimales")
        << true << 2 << "ttc" << aucun << true << 19.25 << 10.0 << 11.93 << 19.25;
    QTest::newRow("ht: prix HT") << true << 0 << "ht" << std::optional<double>(1200) << true << 18.0 << 1000.0
                                 << 1000.0 << 18.0;
    // With VAT off for the shop, the HT price comes back with rate 0 even though a TTC price is
    // stored.
    QTest::newRow("boutique sans TVA")
        << true << 0 << "ttc" << std::optional<double>(1200) << false << 18.0 << 1000.0 << 1000.0 << 0.0;
    QTest::newRow("article sans TVA")
        << false << 0 << "ttc" << aucun << true << 18.0 << 1000.0 << 1000.0 << 0.0;
    // A rate above 100 falls back to the HT price and rate 0, where calculerTotaux would throw.
    QTest::newRow("taux invalide") << true << 0 << "ttc" << aucun << true << 120.0 << 1000.0 << 1000.0 << 0.0;
}

void TestCalculTotaux::prixEtTaux()
{
    QFETCH(bool, articleTva);
    QFETCH(int, decimales);
    QFETCH(QString, mode);
    QFETCH(std::optional<double>, prixTtc);
    QFETCH(bool, boutiqueTva);
    QFETCH(double, taux);
    QFETCH(double, prixHt);
    QFETCH(double, attenduPrix);
    QFETCH(double, attenduTaux);
    const PrixEtTaux r =
        prixEtTauxPourDocument(articleTva, decimales, mode, prixTtc, boutiqueTva, taux, prixHt);
    QCOMPARE(r.prixUnitaire, attenduPrix);
    QCOMPARE(r.tauxTva, attenduTaux);
}

// Supplies main without creating an application object. The moc output is included after it
// because the Q_OBJECT class is defined in this .cpp, and the generated code needs the full
// definition.
QTEST_APPLESS_MAIN(TestCalculTotaux)
#include "test_calcul_totaux.moc"
