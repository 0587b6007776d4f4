/*
 * Checks how the VAT setting of a shop is read from a stored map, written back and compared.
 * Reading is tolerant inside the map: a field of the wrong type or out of range takes its default
 * without affecting the others. A value that is not a map at all is an error instead. Comparison
 * goes through the printed form of the written map, which makes 18 and 18.0 different and leaves
 * the lock out.
 */
#include <QTest>

#include "app/data/models/catalogue/app_config_tva.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

class TestConfigTva final : public QObject
{
    Q_OBJECT

private slots:
    void parDefaut();
    void lecture_data();
    void lecture();
    void depuisValeur();
    void ecriture();
    void comparaisonParTexte();
};

void TestConfigTva::parDefaut()
{
    // A null pointer stands for a setting that was never stored, and gives the same result as a
    // default-built object.
    const AppConfigTva c = AppConfigTva::depuisFirestore(nullptr);
    QVERIFY(!c.tvaActive);
    QCOMPARE(c.modePrix, QStringLiteral("ht"));
    QCOMPARE(c.tauxDefaut.texte(), QStringLiteral("0"));
    QVERIFY(!c.modePrixVerrouille);
    QVERIFY(!c.modeTtc());
    QCOMPARE(AppConfigTva{}.texteComparaison(), c.texteComparaison());
}

void TestConfigTva::lecture_data()
{
    QTest::addColumn<Carte>("config");
    QTest::addColumn<bool>("tva");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("taux");
    QTest::addColumn<bool>("verrou");

    QTest::newRow("complet") << Carte{{"tva_active", true},
                                      {"mode_prix", "ttc"},
                                      {"taux_defaut", 18},
                                      {"mode_prix_verrouille", true}}
                             << true << "ttc"
                             << "18" << true;
    // The mode is absent here and falls back to "ht" while the other two fields are kept.
    QTest::newRow("taux réel gardé réel")
        << Carte{{"tva_active", true}, {"taux_defaut", 19.25}} << true << "ht"
        << "19.25" << false;
    QTest::newRow("carte vide") << Carte{} << false << "ht"
                                << "0" << false;
    // The mode is matched exactly, case included, so "TTC" counts as unknown and becomes "ht".
    QTest::newRow("TTC en majuscules lu ht") << Carte{{"mode_prix", "TTC"}} << false << "ht"
                                             << "0" << false;
    // A rate of 150 is out of range: it is replaced by 0, not brought down to a limit.
    QTest::newRow("taux 150 lu 0") << Carte{{"taux_defaut", 150}} << false << "ht"
                                   << "0" << false;
    // Types are not converted: the text "18" is not parsed as a rate, nor "true" or 1 as a boolean
    // in the next rows.
    QTest::newRow("taux en texte lu 0") << Carte{{"taux_defaut", "18"}} << false << "ht"
                                        << "0" << false;
    QTest::newRow("tva_active en texte lue fausse") << Carte{{"tva_active", "true"}} << false << "ht"
                                                    << "0" << false;
    QTest::newRow("verrou en nombre lu faux") << Carte{{"mode_prix_verrouille", 1}} << false << "ht"
                                              << "0" << false;
}

void TestConfigTva::lecture()
{
    QFETCH(Carte, config);
    QFETCH(bool, tva);
    QFETCH(QString, mode);
    QFETCH(QString, taux);
    QFETCH(bool, verrou);
    const AppConfigTva c = AppConfigTva::depuisFirestore(&config);
    QCOMPARE(c.tvaActive, tva);
    QCOMPARE(c.modePrix, mode);
    // Compared as text, so that a change between integer and real would show.
    QCOMPARE(c.tauxDefaut.texte(), taux);
    QCOMPARE(c.modePrixVerrouille, verrou);
}

void TestConfigTva::depuisValeur()
{
    // A null value means no setting and gives the defaults; the text "ht" is neither null nor a
    // map, so it throws.
    QVERIFY(!AppConfigTva::depuisValeur(Valeur()).tvaActive);
    QVERIFY(AppConfigTva::depuisValeur(Valeur(Carte{{"tva_active", true}})).tvaActive);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppConfigTva::depuisValeur(Valeur("ht")));
}

void TestConfigTva::ecriture()
{
    const Carte stockee{
        {"tva_active", true}, {"mode_prix", "ttc"}, {"taux_defaut", 18}, {"mode_prix_verrouille", true}};
    const AppConfigTva c = AppConfigTva::depuisFirestore(&stockee);
    const Carte m = c.versFirestore();
    // The key order counts, since texteComparaison() prints the keys in that order. The lock is
    // read but never written back.
    QCOMPARE(m.cles(), (QStringList{"tva_active", "mode_prix", "taux_defaut"}));
    QVERIFY(m == (Carte{{"tva_active", true}, {"mode_prix", "ttc"}, {"taux_defaut", 18}}));
    QCOMPARE(c.texteComparaison(), QStringLiteral("{tva_active: true, mode_prix: ttc, taux_defaut: 18}"));
}

void TestConfigTva::comparaisonParTexte()
{
    AppConfigTva entier;
    entier.tvaActive = true;
    entier.tauxDefaut = Nombre(18);
    AppConfigTva reel = entier;
    // Same rate in value, but real: it prints as 18.0 where the integer prints as 18.
    reel.tauxDefaut = Nombre(18.0);
    QCOMPARE(reel.texteComparaison(), QStringLiteral("{tva_active: true, mode_prix: ht, taux_defaut: 18.0}"));
    QVERIFY(entier.texteComparaison() != reel.texteComparaison());

    // The lock is not part of the written map: a change of it alone writes nothing.
    AppConfigTva verrouille = entier;
    verrouille.modePrixVerrouille = true;
    QCOMPARE(verrouille.texteComparaison(), entier.texteComparaison());
}

QTEST_APPLESS_MAIN(TestConfigTva)
#include "test_config_tva.moc"
