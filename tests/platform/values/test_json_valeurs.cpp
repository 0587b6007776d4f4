/*
 * Covers the two JSON forms of a value: the REST form, which wraps each value in an object naming
 * its type, and a plainer text form that uses tagged objects such as $horodatage where JSON has no
 * type of its own. One rich example goes out and back through both. Further tests fix the exact
 * text emitted, the looser spellings accepted on reading and the input refused with ErreurValeur.
 * Integers and reals must stay distinct and map keys must keep their order throughout.
 */
#include <limits>
#include <nlohmann/json.hpp>

#include <QTest>

#include "platform/values/erreur.h"
#include "platform/values/json_rest.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

using nlohmann::ordered_json;

namespace
{

Valeur exemplePlein()
{
    return Valeur(Carte{
        {"zeta", Valeur()},
        {"actif", true},
        {"entier", 12},
        {"reel", 12.0},
        {"taux", 5.5},
        {"grand", std::numeric_limits<qint64>::max()},
        {"date", Horodatage(1709280000, 589793000)},
        {"nom", u"Café moulu 250 g"},
        {"octets", Valeur::octets(QByteArray("\x00\x01\x02\xff", 4))},
        {"ref", ReferenceDocument{"projects/p/databases/(default)/documents/boutiques/b1"}},
        {"lieu", PointGeo{48.85, 2.35}},
        {"lignes", Liste{1, 2.5, Carte{{"b", 1}, {"a", Liste{}}}}},
        {"vide", Carte{}},
        {"alpha", Liste{}},
    });
}

} // namespace

class TestJsonValeurs : public QObject
{
    Q_OBJECT

private slots:
    void allerRetourRest()
    {
        const Valeur v = exemplePlein();
        const ordered_json j = versJsonRest(v);
        // Goes through dumped text and a parse, so the check also covers what the JSON library
        // does to numbers and key order.
        const Valeur relu = depuisJsonRest(ordered_json::parse(j.dump()));
        QCOMPARE(relu, v);
        QCOMPARE(relu.carte().cles(), v.carte().cles());
        QCOMPARE(relu["lignes"].liste()[2].carte().cles(), (QStringList{"b", "a"}));
        // Checks the stored type explicitly, as 12 and 12.0 are equal in value.
        QVERIFY(relu["entier"].estEntier());
        QVERIFY(relu["reel"].estReel());
    }

    void formesRestEmises()
    {
        // Integers are emitted as text, reals as JSON numbers that keep their decimal point.
        QCOMPARE(versJsonRest(Valeur(12)).dump(), std::string(R"({"integerValue":"12"})"));
        QCOMPARE(versJsonRest(Valeur(12.0)).dump(), std::string(R"({"doubleValue":12.0})"));
        QCOMPARE(versJsonRest(Valeur(Liste{})).dump(), std::string(R"({"arrayValue":{}})"));
        QCOMPARE(versJsonRest(Valeur(Carte{})).dump(), std::string(R"({"mapValue":{}})"));
        QCOMPARE(versJsonRest(Valeur()).dump(), std::string(R"({"nullValue":null})"));
        QCOMPARE(versJsonRest(Valeur(std::numeric_limits<double>::infinity())).dump(),
                 std::string(R"({"doubleValue":"Infinity"})"));
        // Bytes 00 01 02 give AAEC in base64; without the length 3 the literal would stop at its
        // first zero.
        QCOMPARE(versJsonRest(Valeur::octets(QByteArray("\x00\x01\x02", 3))).dump(),
                 std::string(R"({"bytesValue":"AAEC"})"));
        QCOMPARE(versJsonRest(Valeur(Horodatage(1709280000, 500000000))).dump(),
                 std::string(R"({"timestampValue":"2024-03-01T08:00:00.500Z"})"));
        // A server time sentinel is a write instruction and not a value, so the REST conversion
        // refuses it.
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, versJsonRest(Valeur(Sentinelle::heureServeur())));
    }

    void formesRestAcceptees_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<Valeur>("attendu");
        QTest::newRow("entier en nombre") << R"({"integerValue":-42})" << Valeur(-42);
        QTest::newRow("entier en texte") << R"({"integerValue":"-42"})" << Valeur(-42);
        // The key decides the type, not the look of the number: 3 under doubleValue is read as the
        // real 3.0.
        QTest::newRow("reel entier") << R"({"doubleValue":3})" << Valeur(3.0);
        QTest::newRow("NULL_VALUE") << R"({"nullValue":"NULL_VALUE"})" << Valeur();
        QTest::newRow("liste vide sans values") << R"({"arrayValue":{}})" << Valeur(Liste{});
        QTest::newRow("carte vide sans fields") << R"({"mapValue":{}})" << Valeur(Carte{});
        // The URL alphabet is accepted: - and _ stand for 62 and 63, so -_8= decodes to fb ff.
        QTest::newRow("base64 url") << R"({"bytesValue":"-_8="})" << Valeur::octets("\xfb\xff");
        QTest::newRow("horodatage decale") << R"({"timestampValue":"2024-03-01T10:00:00.5+02:00"})"
                                           << Valeur(Horodatage(1709280000, 500000000));
        // A missing coordinate is read as 0.
        QTest::newRow("point geo partiel")
            << R"({"geoPointValue":{"latitude":1.5}})" << Valeur(PointGeo{1.5, 0});
    }

    void formesRestAcceptees()
    {
        QFETCH(QString, json);
        QFETCH(Valeur, attendu);
        QCOMPARE(depuisJsonRest(ordered_json::parse(json.toStdString())), attendu);
    }

    void formesRestRefusees_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("type inconnu") << R"({"floatValue":1})";
        QTest::newRow("deux cles") << R"({"integerValue":"1","stringValue":"a"})";
        QTest::newRow("pas un objet") << R"("texte")";
        // The whole text must be a number; 12a is not cut down to 12.
        QTest::newRow("entier illisible") << R"({"integerValue":"12a"})";
        QTest::newRow("horodatage sans zone") << R"({"timestampValue":"2024-03-01T10:00:00"})";
        QTest::newRow("booleen en texte") << R"({"booleanValue":"true"})";
        QTest::newRow("octets invalides") << R"({"bytesValue":"@@@"})";
    }

    void formesRestRefusees()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, depuisJsonRest(ordered_json::parse(json.toStdString())));
    }

    void allerRetourTexteSimple()
    {
        Valeur v = exemplePlein();
        // JSON has no NaN, and the comparison below passes only if it comes back as NaN and counts
        // as equal to itself.
        v.carteModifiable()["nan"] = std::numeric_limits<double>::quiet_NaN();
        // The text form carries the sentinels, unlike the REST form, and keeps their operands.
        v.carteModifiable()["ecritures"] = Liste{Sentinelle::heureServeur(), Sentinelle::incrementer(2.5),
                                                 Sentinelle::unionTableau({1, "a"}),
                                                 Sentinelle::retraitTableau({2}), Sentinelle::suppression()};
        const QByteArray texte = versJsonTexte(v);
        const Valeur relu = depuisJsonTexte(texte);
        QCOMPARE(relu, v);
        QCOMPARE(relu.carte().cles(), v.carte().cles());
        QVERIFY(texte.contains(R"("entier":12,)"));
        QVERIFY(texte.contains(R"("reel":12.0,)"));
        QVERIFY(texte.contains(R"({"$horodatage":"2024-03-01T08:00:00.589793Z"})"));
        // The operand 2.5 of the increment must still be a real after the round trip.
        QVERIFY(relu["ecritures"].liste()[1].sentinelle().increment.estReel());
    }

    void texteIndente()
    {
        QCOMPARE(versJsonTexte(Valeur(Liste{Carte{{"a", 1}}}), 2),
                 QByteArray("[\n  {\n    \"a\": 1\n  }\n]"));
        // Mixes empty containers, non-ASCII text and reals of extreme size, whose written forms
        // the next two checks fix to the character.
        const Valeur v(Carte{{"nom", "Côte d’Ivoire"},
                             {"vide", Liste{}},
                             {"zero", Carte{}},
                             {"reels", Liste{12.0, 1e-7, 1e21, 2.5}},
                             {"n", Valeur()}});
        // When indented, empty containers stay on one line as [] and {}, and accents are written
        // as they are, not escaped. The real 12.0 keeps its decimal point while 1e21 becomes
        // 1e+21.
        QCOMPARE(QString::fromUtf8(versJsonTexte(v, 2)),
                 QStringLiteral(
                     "{\n  \"nom\": \"Côte d’Ivoire\",\n  \"vide\": [],\n  \"zero\": {},\n"
                     "  \"reels\": [\n    12.0,\n    1e-7,\n    1e+21,\n    2.5\n  ],\n  \"n\": null\n}"));
        // Without a second argument the output is compact, with no space or line break between
        // tokens.
        QCOMPARE(
            versJsonTexte(v),
            QByteArray(
                R"({"nom":"Côte d’Ivoire","vide":[],"zero":{},"reels":[12.0,1e-7,1e+21,2.5],"n":null})"));
        QCOMPARE(depuisJsonTexte(versJsonTexte(v, 2)), v);
    }

    void texteSimpleInvalide()
    {
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, depuisJsonTexte("{\"a\":"));
        // Well-formed JSON, but the tag promises a timestamp: its unreadable content is an error,
        // and the object is not taken for an ordinary map.
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, depuisJsonTexte(R"({"$horodatage":"hier"})"));
    }
};

QTEST_APPLESS_MAIN(TestJsonValeurs)
#include "test_json_valeurs.moc"
