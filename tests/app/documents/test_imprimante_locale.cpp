/*
 * Checks how a shop's thermal printer is remembered as a JSON string in secure storage, under a
 * key that ends with the shop id. Each test gives the service its own in-memory store, which lets
 * it compare the exact stored text, plant malformed values and make reads or writes fail. Unusable
 * values and failed reads come back as no printer, while a failed save reaches the caller as an
 * exception.
 */
#include <QTest>

#include "app/core/services/documents/imprimante_locale_service.h"
#include "platform/system/stockage_securise.h"
#include "tests/platform/attente_erreur.h"

class TestImprimanteLocale final : public QObject
{
    Q_OBJECT

private slots:
    void definirPuisLire();
    void valeursIlisibles_data();
    void valeursIlisibles();
    void echecsDuStockage();
};

void TestImprimanteLocale::definirPuisLire()
{
    // Declared before the service that works on it, so it outlives the service.
    StockageSecuriseMemoire stockage;
    ImprimanteLocaleService service(stockage);
    attendre(
        service.definir(QStringLiteral("b1"), QStringLiteral("P1"), std::nullopt, QStringLiteral("BLE")));
    // The whole text is compared, key order included: a missing name is written as null and not
    // left out.
    QCOMPARE(stockage.contenu().value(QStringLiteral("imprimante_thermique_b1")),
             QStringLiteral(R"({"id":"P1","nom":null,"connexion":"BLE"})"));
    QCOMPARE(attendre(service.lire(QStringLiteral("b1"))),
             std::optional(AppImprimanteLocale{QStringLiteral("P1"), std::nullopt, QStringLiteral("BLE")}));
    // Nothing is stored for b2 yet, which reads as no printer and not as an error.
    QCOMPARE(attendre(service.lire(QStringLiteral("b2"))), std::nullopt);

    // Quotes have to be escaped and the accent kept, both in the stored text and after reading
    // back.
    attendre(service.definir(QStringLiteral("b2"), QStringLiteral("EPSON \"TM\""), QStringLiteral("Caisse é"),
                             std::nullopt));
    QCOMPARE(stockage.contenu().value(QStringLiteral("imprimante_thermique_b2")),
             QStringLiteral(R"({"id":"EPSON \"TM\"","nom":"Caisse é","connexion":null})"));
    QCOMPARE(attendre(service.lire(QStringLiteral("b2"))),
             std::optional(AppImprimanteLocale{QStringLiteral("EPSON \"TM\""), QStringLiteral("Caisse é"),
                                               std::nullopt}));

    attendre(service.retirer(QStringLiteral("b1")));
    QCOMPARE(attendre(service.lire(QStringLiteral("b1"))), std::nullopt);
    // Removing one shop's printer must leave the other's in place.
    QVERIFY(attendre(service.lire(QStringLiteral("b2"))).has_value());
}

// Each row breaks one rule: valid JSON, an object at the top, a text id, and text for nom and
// connexion when present. A bad optional field discards the whole printer even though its id is
// good.
void TestImprimanteLocale::valeursIlisibles_data()
{
    QTest::addColumn<QString>("valeur");
    QTest::newRow("pas du JSON") << "imprimante";
    QTest::newRow("pas un objet") << R"(["P1"])";
    QTest::newRow("id nombre") << R"({"id":5})";
    QTest::newRow("sans id") << R"({"nom":"A"})";
    QTest::newRow("nom nombre") << R"({"id":"P1","nom":3})";
    QTest::newRow("connexion booléen") << R"({"id":"P1","connexion":true})";
}

void TestImprimanteLocale::valeursIlisibles()
{
    QFETCH(QString, valeur);
    StockageSecuriseMemoire stockage;
    // Written straight to the store, since definir would produce a well-formed value.
    attendre(stockage.ecrire(QStringLiteral("imprimante_thermique_b1"), valeur));
    ImprimanteLocaleService service(stockage);
    QCOMPARE(attendre(service.lire(QStringLiteral("b1"))), std::nullopt);
}

void TestImprimanteLocale::echecsDuStockage()
{
    StockageSecuriseMemoire stockage;
    ImprimanteLocaleService service(stockage);
    attendre(service.definir(QStringLiteral("b1"), QStringLiteral("P1"), std::nullopt, std::nullopt));
    stockage.echouerEcritures(true);
    QVERIFY_THROWS_EXCEPTION(
        ErreurStockageSecurise,
        attendre(service.definir(QStringLiteral("b1"), QStringLiteral("P2"), std::nullopt, std::nullopt)));
    // Writes are still failing here; unlike definir, the removal must return without throwing.
    attendre(service.retirer(QStringLiteral("b1")));
    stockage.echouerEcritures(false);
    stockage.echouerLectures(true);
    QCOMPARE(attendre(service.lire(QStringLiteral("b1"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestImprimanteLocale)
#include "test_imprimante_locale.moc"
