/*
 * Checks the French display texts built from raw journal data: field keys become labels, values
 * become text and action codes become titles. The label test runs once per data row, while the
 * value test goes through one list of comparisons. The functions under test are free functions, so
 * the class holds no state.
 */
#include <QTest>

#include "app/presentation/screens/boutique/textes_journal_activite.h"
#include "platform/values/valeur.h"

// The texts of the journal's detail sheet: key labels, values, type labels.
class TestTextesJournalActivite : public QObject
{
    Q_OBJECT

private slots:
    void libelles_data();
    void libelles();
    void valeurs();
};

void TestTextesJournalActivite::libelles_data()
{
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("soulignés") << u"fond_defaut_enc"_qs << u"Fond Defaut Enc"_qs;
    // Only the first letter of each underscore-separated word is raised; the rest is kept, so
    // "factureTTC" gives "FactureTTC".
    QTest::newRow("reste gardé") << u"num_factureTTC"_qs << u"Num FactureTTC"_qs;
    QTest::newRow("un mot") << u"statut"_qs << u"Statut"_qs;
}

void TestTextesJournalActivite::libelles()
{
    QFETCH(QString, cle);
    QFETCH(QString, attendu);
    QCOMPARE(libelleChamp(cle), attendu);
}

void TestTextesJournalActivite::valeurs()
{
    const Valeur vrai(true);
    const Valeur faux(false);
    const Valeur nul;
    QCOMPARE(formaterValeur(&vrai), QStringLiteral("Oui"));
    QCOMPARE(formaterValeur(&faux), QStringLiteral("Non"));
    // A null pointer and a pointer to an empty value must both give the dash.
    QCOMPARE(formaterValeur(nullptr), QStringLiteral("—"));
    QCOMPARE(formaterValeur(&nul), QStringLiteral("—"));
    const Valeur liste(Liste{Valeur("a"), Valeur(qint64(2))});
    QCOMPARE(formaterValeur(&liste), QStringLiteral("[a, 2]"));
    // A nested map: its entries one per line, by the same rules.
    const Valeur carte(Carte{{QStringLiteral("caisse"), Carte{{QStringLiteral("creer_vente"), true}}},
                             {QStringLiteral("fond_defaut_enc"), Valeur()}});
    QCOMPARE(formaterValeur(&carte), QStringLiteral("Caisse : Creer Vente : Oui\nFond Defaut Enc : —"));
    QCOMPARE(libelleTypeAction(QStringLiteral("desactivation_employe")),
             std::optional<QString>(QStringLiteral("Désactivation de collaborateur")));
    // A code without a label gives an empty optional, not a made-up text.
    QVERIFY(!libelleTypeAction(QStringLiteral("modification_parametres_tva")));
}

QTEST_MAIN(TestTextesJournalActivite)
#include "test_textes_journal_activite.moc"
