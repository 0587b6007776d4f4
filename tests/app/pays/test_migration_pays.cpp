/*
 * Checks that the answers of a country migration are read without failing on missing or badly
 * typed fields, and that the typed confirmation is matched strictly. JSON literals are parsed into
 * a map and handed to the depuisReponse() readers, which replace what they cannot use by zero,
 * false, an empty text or an empty list. The confirmation cases need no answer and stand apart.
 */
#include <QTest>

#include "app/data/models/reference/migration_pays.h"
#include "app/domain/pays/confirmation_migration_pays.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

namespace
{

Carte carte(const char* json)
{
    return depuisJsonTexte(QByteArray(json)).carte();
}

} // namespace

// The migration's answers read leniently, and its typed confirmation.
class TestMigrationPays final : public QObject
{
    Q_OBJECT

private slots:
    void reponseVide();
    void champsMalTypes();
    void listes();
    void application();
    void confirmation_data();
    void confirmation();
};

void TestMigrationPays::reponseVide()
{
    const SimulationMigrationPays s = SimulationMigrationPays::depuisReponse(Carte());
    QCOMPARE(s.plafondParCollection, 0);
    // Both halves are absent from the empty answer, and each must read as a complete summary with
    // zero counters, no truncation flag and empty lists.
    for (const ResumeSimulationPays& r : {s.boutiques, s.reseau}) {
        QCOMPARE(r.lus + r.converti + r.corrige + r.dejaConverti + r.ambigu + r.inconnu, 0);
        QVERIFY(!r.tronque && !r.ambigusTronque && !r.inconnusTronque && !r.valeursInconnuesTronque &&
                !r.corrigesParValeurTronque);
        QVERIFY(r.ambigus.isEmpty() && r.inconnus.isEmpty() && r.valeursInconnues.isEmpty() &&
                r.corrigesParValeur.isEmpty() && r.corrigesParCode.isEmpty());
    }
}

void TestMigrationPays::champsMalTypes()
{
    // Numbers are cut towards zero, -3.7 to -3 and 12.9 to 12, and 1e300, too large for an int,
    // gives 0. Texts and booleans are not converted: "12" and true count as 0, and "true" is not a
    // true flag. A list in place of the reseau table reads like an absent one.
    const SimulationMigrationPays s = SimulationMigrationPays::depuisReponse(carte(
        R"({"plafondParCollection": -3.7, "boutiques": {"lus": 12.9, "tronque": "true", "converti": "12",
                  "corrige": 1e300, "inconnu": true},
                  "reseau": [1, 2]})"));
    QCOMPARE(s.plafondParCollection, -3);
    QCOMPARE(s.boutiques.lus, 12);
    QVERIFY(!s.boutiques.tronque);
    QCOMPARE(s.boutiques.converti, 0);
    QCOMPARE(s.boutiques.corrige, 0);
    QCOMPARE(s.boutiques.inconnu, 0);
    QCOMPARE(s.reseau.lus, 0);
}

void TestMigrationPays::listes()
{
    // Elements that are not tables are skipped, so the three items of ambigus leave one. Within it
    // the missing id becomes an empty text, while the numeric pays becomes an absent value because
    // that field is optional. A table where a list is expected gives an empty list.
    const ResumeSimulationPays r = ResumeSimulationPays::depuisReponse(
        carte(R"({"ambigus": [3, {"nom": "X", "pays": 4}, "a"], "inconnus": {"id": "b1"},
                  "corrigesParValeur": [{"valeur": "RDC", "code": "CD", "nombre": 2}, null],
                  "corrigesParCode": [{"code": 7, "nombre": 2.5}]})"));
    QCOMPARE(r.ambigus.size(), 1);
    QCOMPARE(r.ambigus[0].id, QString());
    QCOMPARE(r.ambigus[0].nom, std::optional<QString>(QStringLiteral("X")));
    QCOMPARE(r.ambigus[0].pays, std::nullopt);
    QVERIFY(r.inconnus.isEmpty());
    QCOMPARE(r.corrigesParValeur.size(), 1);
    QCOMPARE(r.corrigesParValeur[0].code, QStringLiteral("CD"));
    QCOMPARE(r.corrigesParValeur[0].nombre, 2);
    QCOMPARE(r.corrigesParCode[0].code, QString());
    QCOMPARE(r.corrigesParCode[0].nombre, 2);
}

void TestMigrationPays::application()
{
    const ResultatApplicationPays sansFin = ResultatApplicationPays::depuisReponse(
        carte(R"({"boutiques": {"ecrits": 3, "sautes": 1, "erreurs": 0, "restants": 2}})"));
    // Work remaining is told by the resteAFaire field alone: two items are left in the counters,
    // but without the field the answer reads as finished.
    QVERIFY(!sansFin.resteAFaire);
    QCOMPARE(sansFin.boutiques.ecrits, 3);
    QCOMPARE(sansFin.boutiques.restants, 2);
    QCOMPARE(sansFin.reseau.ecrits, 0);
    QVERIFY(ResultatApplicationPays::depuisReponse(carte(R"({"resteAFaire": true})")).resteAFaire);
}

void TestMigrationPays::confirmation_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<bool>("valide");
    // Blanks around the word are forgiven, but its case and any added character are not, so
    // confirming takes a deliberate entry.
    QTest::newRow("blancs autour") << QStringLiteral("  MIGRER ") << true;
    QTest::newRow("minuscules") << QStringLiteral("migrer") << false;
    QTest::newRow("point final") << QStringLiteral("MIGRER.") << false;
    QTest::newRow("vide") << QString() << false;
}

void TestMigrationPays::confirmation()
{
    QFETCH(QString, saisie);
    QFETCH(bool, valide);
    QCOMPARE(confirmationMigrationValide(saisie), valide);
}

QTEST_APPLESS_MAIN(TestMigrationPays)
#include "test_migration_pays.moc"
