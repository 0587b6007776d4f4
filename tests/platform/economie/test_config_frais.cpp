/*
 * Checks the fee rules of the network: the fee on an amount, the split of a typed amount into
 * debit, fee and net, and the reading of a rule from stored data. The split works in two
 * directions, since the typed figure is either what is debited or what must arrive. The last slot
 * covers the tables that say which network type may create which other and how each is labelled.
 */
#include <QTest>

#include "platform/economie/app_config_frais.h"
#include "platform/economie/hierarchie_reseau.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

// Builds the rule directly, without depuisFirestore, so a row can hold a kind or a value that
// needs no reading, such as "autre" or -50.
AppConfigFrais regle(const char* type, Nombre valeur)
{
    return AppConfigFrais{QString::fromLatin1(type), valeur};
}

// An absolute tolerance of 1e-9, for figures that come from a division and may differ in their
// last bits.
bool proches(Nombre a, Nombre b)
{
    return std::abs(a.versReel() - b.versReel()) < 1e-9;
}

} // namespace

// The fee rules of the network parameters, their reading and the two hierarchy tables.
class TestConfigFrais final : public QObject
{
    Q_OBJECT

private slots:
    void calculerFrais_data();
    void calculerFrais();
    void ventilerMontant_data();
    void ventilerMontant();
    void saisiesRefusees_data();
    void saisiesRefusees();
    void lecture();
    void hierarchie();
};

void TestConfigFrais::calculerFrais_data()
{
    QTest::addColumn<AppConfigFrais>("regle");
    QTest::addColumn<Nombre>("montant");
    QTest::addColumn<Nombre>("attendu");
    // 1000 × 2.5 / 100 = 25, expected as a real.
    QTest::newRow("2,5 % de 1000") << regle("pourcentage", 2.5) << Nombre(1000) << Nombre(25.0);
    // 150 % of 200 would be 300, so the fee is capped at the amount itself. The fixed fee of 500
    // on 300 in the next row meets the same cap.
    QTest::newRow("150 % borné au montant") << regle("pourcentage", 150) << Nombre(200) << Nombre(200);
    QTest::newRow("fixe au-delà du montant") << regle("montant_fixe", 500) << Nombre(300) << Nombre(300);
    // A negative fee is raised to zero, so a rule cannot add money to the amount.
    QTest::newRow("fixe négatif") << regle("montant_fixe", -50) << Nombre(300) << Nombre(0);
    // An unknown kind charges nothing and raises no error.
    QTest::newRow("genre inconnu") << regle("autre", 10) << Nombre(300) << Nombre(0);
    QTest::newRow("règle absente") << AppConfigFrais::depuisFirestore(Valeur()) << Nombre(500) << Nombre(0);
}

void TestConfigFrais::calculerFrais()
{
    QFETCH(AppConfigFrais, regle);
    QFETCH(Nombre, montant);
    QFETCH(Nombre, attendu);
    const Nombre frais = regle.calculerFrais(montant);
    // The fee is compared with identique and not within a tolerance; the message shows the figure
    // obtained.
    QVERIFY2(frais.identique(attendu), qPrintable(frais.texte()));
}

void TestConfigFrais::ventilerMontant_data()
{
    QTest::addColumn<AppConfigFrais>("regle");
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<bool>("modeNet");
    QTest::addColumn<Nombre>("debite");
    QTest::addColumn<Nombre>("frais");
    QTest::addColumn<Nombre>("net");
    // With modeNet false, the typed 500 is the debit: the fee is 500 × 2 / 100 = 10 and the net is
    // 490.
    QTest::newRow("à débiter 500 à 2 %")
        << regle("pourcentage", 2) << "500" << false << Nombre(500) << Nombre(10.0) << Nombre(490.0);
    // With modeNet true, the typed 100 must arrive whole, so the debit is 100 / (1 − 0.02), about
    // 102.04, and the fee is the difference, about 2.04. Adding 2 % to 100 would give 102, which
    // falls short.
    QTest::newRow("net 100 à 2 %") << regle("pourcentage", 2) << "100" << true << Nombre(100 / 0.98)
                                   << Nombre(100 / 0.98 - 100) << Nombre(100);
    // At 100 % the divisor 1 − 1 is zero and no debit could leave a net of 100. The expected split
    // falls back to a debit of 100 without a fee.
    QTest::newRow("net 100 à 100 %") << regle("pourcentage", 100) << "100" << true << Nombre(100) << Nombre(0)
                                     << Nombre(100);
    // A fixed fee is simply added to the net: 100 + 50 = 150.
    QTest::newRow("net 100, fixe 50")
        << regle("montant_fixe", 50) << "100" << true << Nombre(150) << Nombre(50) << Nombre(100);
    QTest::newRow("net 10000 à 3 %") << regle("pourcentage", 3) << "10000" << true << Nombre(10000 / 0.97)
                                     << Nombre(10000 / 0.97 - 10000) << Nombre(10000);
    // Blanks around the figure are dropped, whereas "1 500" with a blank inside is refused below.
    QTest::newRow("blancs autour") << regle("montant_fixe", 0) << " 1500 " << false << Nombre(1500)
                                   << Nombre(0) << Nombre(1500);
    QTest::newRow("décimal") << regle("montant_fixe", 0) << "12.5" << false << Nombre(12.5) << Nombre(0)
                             << Nombre(12.5);
}

void TestConfigFrais::ventilerMontant()
{
    QFETCH(AppConfigFrais, regle);
    QFETCH(QString, saisie);
    QFETCH(bool, modeNet);
    QFETCH(Nombre, debite);
    QFETCH(Nombre, frais);
    QFETCH(Nombre, net);
    const auto v = regle.ventilerMontant(saisie, modeNet);
    QVERIFY(v);
    // Debit and fee may carry rounding from the division, so they are compared within the
    // tolerance; the net must match exactly.
    QVERIFY2(proches(v->montantDebite, debite), qPrintable(v->montantDebite.texte()));
    QVERIFY2(proches(v->frais, frais), qPrintable(v->frais.texte()));
    QVERIFY2(v->montantNet.identique(net), qPrintable(v->montantNet.texte()));
}

void TestConfigFrais::saisiesRefusees_data()
{
    QTest::addColumn<QString>("saisie");
    // Besides empty text, words, zero and negative amounts, this refuses a grouping space, a
    // decimal comma and an exponent. The decimal sign accepted is the point, as in "12.5".
    for (const char* s : {"", "abc", "0", "-20", "1 500", "1500,5", "1e3"})
        QTest::newRow(s) << QString::fromLatin1(s);
}

void TestConfigFrais::saisiesRefusees()
{
    QFETCH(QString, saisie);
    // A refusal is an empty result and not an exception, and it must be the same in both
    // directions.
    QVERIFY(!regle("pourcentage", 2).ventilerMontant(saisie, false));
    QVERIFY(!regle("pourcentage", 2).ventilerMontant(saisie, true));
}

void TestConfigFrais::lecture()
{
    // Without stored data, the rule is a fixed fee of 0, which is why the "règle absente" row
    // expects no fee.
    const AppConfigFrais absente = AppConfigFrais::depuisFirestore(Valeur());
    QCOMPARE(absente.type, QStringLiteral("montant_fixe"));
    QVERIFY(absente.valeur.identique(Nombre(0)));
    const AppConfigFrais reelle = AppConfigFrais::depuisFirestore(
        Carte{{QStringLiteral("type"), "pourcentage"}, {QStringLiteral("valeur"), 2.0}});
    // 2.0 must stay a real when read and not be reduced to the integer 2.
    QVERIFY(reelle.valeur.estReel());
    QVERIFY(
        AppConfigFrais::depuisFirestore(Carte{{QStringLiteral("valeur"), 3}}).valeur.identique(Nombre(3)));
    // A missing field takes its default, but a present one of the wrong type raises ErreurValeur:
    // here a root that is not a map, then a numeric kind, then a value given as text.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppConfigFrais::depuisFirestore(Valeur("pourcentage")));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             AppConfigFrais::depuisFirestore(Carte{{QStringLiteral("type"), 2}}));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             AppConfigFrais::depuisFirestore(Carte{{QStringLiteral("valeur"), "2"}}));
}

void TestConfigFrais::hierarchie()
{
    // The chain goes from distributeur to superdealer to dealer and ends there; a dealer, or an
    // empty type, can create nothing.
    QCOMPARE(typeEnfantCreable(QStringLiteral("distributeur")),
             std::optional<QString>(QStringLiteral("superdealer")));
    QCOMPARE(typeEnfantCreable(QStringLiteral("superdealer")),
             std::optional<QString>(QStringLiteral("dealer")));
    QCOMPARE(typeEnfantCreable(QStringLiteral("dealer")), std::nullopt);
    QCOMPARE(typeEnfantCreable(QString()), std::nullopt);
    QCOMPARE(libellePosition(QStringLiteral("superdealer")), QStringLiteral("Super-dealer"));
    QCOMPARE(libellePosition(QStringLiteral("distributeur")), QStringLiteral("Distributeur"));
    QCOMPARE(libellePosition(QStringLiteral("dealer")), QStringLiteral("Dealer"));
    // An unknown type is shown as it stands instead of giving an empty label.
    QCOMPARE(libellePosition(QStringLiteral("grossiste")), QStringLiteral("grossiste"));
}

QTEST_APPLESS_MAIN(TestConfigFrais)
#include "test_config_frais.moc"
