/*
 * Checks how amounts are written in a currency, how a currency is read from and written to a
 * document, and which currencies the application starts with. The formatting rows take their
 * currencies from the starting table through devise and alter one field at a time to reach the
 * edge cases. No backend or window is involved. The expected texts rest on that table, so a change
 * to its symbols or separators affects the formatting rows as well as depart.
 */
#include <QTest>

#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/reference/app_devise.h"
#include "platform/reference/devises_depart.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

// Returns a copy, which the rows can alter without touching the table. An unknown code gives a
// default AppDevise instead of failing here.
AppDevise devise(const QString& code)
{
    for (const AppDevise& d : devisesDepart()) {
        if (d.code == code)
            return d;
    }
    return {};
}

} // namespace

class TestDevise final : public QObject
{
    Q_OBJECT

private slots:
    void formatage_data();
    void formatage();
    void lecture();
    void lectureTypeFaux_data();
    void lectureTypeFaux();
    void depart();
};

void TestDevise::formatage_data()
{
    QTest::addColumn<double>("montant");
    QTest::addColumn<AppDevise>("devise");
    QTest::addColumn<QString>("texte");

    const AppDevise xaf = devise(QStringLiteral("XAF"));
    const AppDevise eur = devise(QStringLiteral("EUR"));
    const AppDevise usd = devise(QStringLiteral("USD"));
    // Each variant changes a single field of a real currency, so a failing row points to that
    // field.
    AppDevise trois = eur;
    trois.decimales = 3;
    AppDevise sansSeparateur = xaf;
    sansSeparateur.separateurMilliers = QString();
    AppDevise sansSymbole = xaf;
    sansSymbole.symbole = QString();
    AppDevise avantSansSymbole = usd;
    avantSansSymbole.symbole = QString();
    AppDevise longSeparateur = xaf;
    longSeparateur.separateurMilliers = QStringLiteral("'_");
    AppDevise negative = eur;
    negative.decimales = -2;

    // The usual currencies, grouped and with their symbols.
    QTest::newRow("125450 XAF") << 125450.0 << xaf << QStringLiteral("125 450 FCFA");
    QTest::newRow("125450 EUR") << 125450.0 << eur << QStringLiteral("125 450,00 €");
    // The comma before the decimals is the same for every currency here; only the thousands
    // separator comes from the currency. With a comma for both, dollars read "125,450,00".
    QTest::newRow("125450 USD") << 125450.0 << usd << QStringLiteral("$ 125,450,00");
    QTest::newRow("-2500 XAF") << -2500.0 << xaf << QStringLiteral("-2 500 FCFA");
    // Without decimals the amount is cut, not rounded: 999.99 gives 999. With two decimals it is
    // rounded, as the next row shows.
    QTest::newRow("999.99 XAF tronqué") << 999.99 << xaf << QStringLiteral("999 FCFA");
    QTest::newRow("9.999 EUR retenue") << 9.999 << eur << QStringLiteral("10,00 €");
    // Rounding comes before grouping: 999.999 becomes 1000.00, and only then does the integer part
    // have four digits to separate.
    QTest::newRow("999.999 EUR retenue et groupe") << 999.999 << eur << QStringLiteral("1 000,00 €");
    // Truncation, rounding with carry, grouping and separators, and the edge cases.
    QTest::newRow("999.7 XAF tronqué") << 999.7 << xaf << QStringLiteral("999 FCFA");
    // Cutting goes toward zero; rounding down would give -1 000.
    QTest::newRow("-999.7 XAF tronqué vers zéro") << -999.7 << xaf << QStringLiteral("-999 FCFA");
    QTest::newRow("1.5 EUR") << 1.5 << eur << QStringLiteral("1,50 €");
    QTest::newRow("1.996 EUR") << 1.996 << eur << QStringLiteral("2,00 €");
    QTest::newRow("0.05 EUR") << 0.05 << eur << QStringLiteral("0,05 €");
    // 0.125 is exact in binary, so this is a true half and not one shifted by the representation.
    // It goes up to 0,13, and the negative row mirrors it to -0,13.
    QTest::newRow("0.125 EUR moitié vers le haut") << 0.125 << eur << QStringLiteral("0,13 €");
    QTest::newRow("-0.125 EUR moitié loin de zéro") << -0.125 << eur << QStringLiteral("-0,13 €");
    QTest::newRow("1.234 en 3 décimales") << 1.234 << trois << QStringLiteral("1,234 €");
    // The fraction is padded to the currency's number of decimals, so 1.05 keeps a final zero.
    QTest::newRow("1.05 en 3 décimales") << 1.05 << trois << QStringLiteral("1,050 €");
    QTest::newRow("1234567 espace") << 1234567.0 << xaf << QStringLiteral("1 234 567 FCFA");
    QTest::newRow("123 espace") << 123.0 << xaf << QStringLiteral("123 FCFA");
    QTest::newRow("1000 virgule") << 1000.0 << usd << QStringLiteral("$ 1,000,00");
    QTest::newRow("séparateur vide") << 1234567.0 << sansSeparateur << QStringLiteral("1234567 FCFA");
    // The separator is inserted whole, in its own character order, which would break if the text
    // were built backwards character by character.
    QTest::newRow("séparateur de deux caractères")
        << 1234567.0 << longSeparateur << QStringLiteral("1'_234'_567 FCFA");
    // The space between amount and symbol stays even when the symbol is empty, on whichever side
    // the symbol stands.
    QTest::newRow("symbole vide après") << 5.0 << sansSymbole << QStringLiteral("5 ");
    QTest::newRow("symbole vide avant") << 5.0 << avantSansSymbole << QStringLiteral(" 5,00");
    QTest::newRow("zéro") << 0.0 << eur << QStringLiteral("0,00 €");
    // A negative number of decimals behaves as zero, so 12.9 is cut to 12 and not rounded to 13.
    QTest::newRow("décimales négatives: comme 0") << 12.9 << negative << QStringLiteral("12 €");
    // 1e21 exceeds what a 64-bit integer can hold (about 9.2e18), so the integer part cannot pass
    // through one.
    QTest::newRow("grand montant sans décimales")
        << 1e21 << xaf << QStringLiteral("1 000 000 000 000 000 000 000 FCFA");
}

void TestDevise::formatage()
{
    QFETCH(double, montant);
    QFETCH(AppDevise, devise);
    QFETCH(QString, texte);
    QCOMPARE(formaterMontant(montant, devise), texte);
}

void TestDevise::lecture()
{
    // Only nom: symbol = code, after the amount, 0 decimals, space separator, active.
    const AppDevise d =
        AppDevise::depuisFirestore(QStringLiteral("GNF"), Carte{{QStringLiteral("nom"), "Franc guinéen"}});
    QCOMPARE(d.code, QStringLiteral("GNF"));
    QCOMPARE(d.nom, QStringLiteral("Franc guinéen"));
    QCOMPARE(d.symbole, QStringLiteral("GNF"));
    QCOMPARE(d.positionSymbole, QStringLiteral("apres"));
    QCOMPARE(d.decimales, 0);
    QCOMPARE(d.separateurMilliers, QStringLiteral(" "));
    QVERIFY(d.actif);

    // With an empty document the name falls back to the document's id, so a currency still has
    // something to display.
    const AppDevise vide = AppDevise::depuisFirestore(QStringLiteral("XOF"), Carte{});
    QCOMPARE(vide.nom, QStringLiteral("XOF"));

    // An empty separator is a choice and must not be replaced by the default space. The "code"
    // field is ignored in favour of the document's id, and the unrelated author field is dropped.
    const Carte complet{{QStringLiteral("nom"), "Dollar américain"},
                        {QStringLiteral("symbole"), "$"},
                        {QStringLiteral("position_symbole"), "avant"},
                        {QStringLiteral("decimales"), 2},
                        {QStringLiteral("separateur_milliers"), ""},
                        {QStringLiteral("actif"), false},
                        {QStringLiteral("code"), "ignoré"},
                        {QStringLiteral("auteur_id"), "u1"}};
    const AppDevise usd = AppDevise::depuisFirestore(QStringLiteral("USD"), complet);
    QCOMPARE(usd.code, QStringLiteral("USD"));
    QCOMPARE(usd.positionSymbole, QStringLiteral("avant"));
    QCOMPARE(usd.decimales, 2);
    QCOMPARE(usd.separateurMilliers, QString());
    QVERIFY(!usd.actif);

    // versMap gives the currency's own fields back, in the table's order.
    QCOMPARE(usd.versMap().cles(), (QStringList{"nom", "symbole", "position_symbole", "decimales",
                                                "separateur_milliers", "actif"}));
    // The round trip needs the id given again, because versMap does not write the code.
    QCOMPARE(AppDevise::depuisFirestore(QStringLiteral("USD"), usd.versMap()), usd);
}

// An absent field takes a default, but a field of the wrong type is an error: the text "2" is not
// converted to a number, nor "true" to a boolean.
void TestDevise::lectureTypeFaux_data()
{
    QTest::addColumn<QString>("champ");
    QTest::addColumn<Valeur>("valeur");
    QTest::newRow("decimales en texte") << "decimales" << Valeur("2");
    QTest::newRow("nom en nombre") << "nom" << Valeur(3);
    QTest::newRow("actif en texte") << "actif" << Valeur("true");
    QTest::newRow("separateur en booléen") << "separateur_milliers" << Valeur(true);
}

void TestDevise::lectureTypeFaux()
{
    QFETCH(QString, champ);
    QFETCH(Valeur, valeur);
    // The document holds just the faulty field, so the exception can only come from it. Another
    // type of exception would fail the row.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             AppDevise::depuisFirestore(QStringLiteral("EUR"), Carte{{champ, valeur}}));
}

void TestDevise::depart()
{
    const QList<AppDevise> liste = devisesDepart();
    QCOMPARE(liste.size(), 4);
    QStringList codes;
    for (const AppDevise& d : liste) {
        codes << d.code;
        QVERIFY(d.actif);
    }
    // The order is part of the contract: the checks below read the list by position, and the
    // default currency is expected to be the first entry.
    QCOMPARE(codes, (QStringList{"XAF", "ECO", "EUR", "USD"}));
    QCOMPARE(liste[1].nom, QStringLiteral("Eco (CEDEAO)"));
    QCOMPARE(liste[2].symbole, QStringLiteral("€"));
    QCOMPARE(liste[3].nom, QStringLiteral("Dollar américain"));
    QCOMPARE(liste[3].separateurMilliers, QStringLiteral(","));

    const AppDevise xaf = deviseParDefaut();
    QCOMPARE(xaf, liste[0]);
    QCOMPARE(xaf.nom, QStringLiteral("Franc CFA (BEAC)"));
    QCOMPARE(xaf.symbole, QStringLiteral("FCFA"));

    // The documents follow the order of the list, so position 2 is EUR. Unlike versMap, they carry
    // the code as their first field.
    const Carte doc = documentsDevisesDepart().at(2);
    QCOMPARE(doc.cles(), (QStringList{"code", "nom", "symbole", "position_symbole", "decimales",
                                      "separateur_milliers", "actif"}));
    QVERIFY(doc.valeur(QStringLiteral("code")) == Valeur("EUR"));
    QVERIFY(doc.valeur(QStringLiteral("decimales")) == Valeur(2));
    QVERIFY(doc.valeur(QStringLiteral("actif")) == Valeur(true));
}

// No application object is created, since these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestDevise)
#include "test_devise.moc"
