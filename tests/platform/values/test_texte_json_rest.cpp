/*
 * Compares the direct text reader, writer and checker of JSON fields with the path through the
 * JSON library, which serves as the reference. Each accepted text is read both ways and the
 * results are written again by the library, because map equality alone would miss a change of key
 * order. The checker estTexteChampsJsonRest() is held to one rule: it says yes exactly when
 * reading a text and writing it again gives the same bytes. Refused texts must fail on both paths,
 * so the two readers accept the same language.
 */
#include <limits>
#include <nlohmann/json.hpp>

#include <QTest>

#include "platform/values/horodatage.h"
#include "platform/values/json_rest.h"
#include "platform/values/limites_valeurs.h"
#include "platform/values/texte_json_rest.h"
#include "platform/values/valeur.h"

using nlohmann::ordered_json;

namespace
{

// Wraps the integer 1 in the given number of containers, a list first and then a map by turns: 3
// levels give [{"c": [1]}]. Zero levels give the bare integer.
Valeur imbriquee(int niveaux)
{
    Valeur v = 1;
    for (int i = 0; i < niveaux; ++i)
        v = i % 2 ? Valeur(Carte{{"c", v}}) : Valeur(Liste{v});
    return v;
}

// The reference writer: fields become a JSON tree, which the library then prints without
// indentation.
QByteArray texteBibliotheque(const Carte& c)
{
    return QByteArray::fromStdString(champsVersJsonRest(c).dump());
}

// The reference reader; the library throws on malformed JSON, which is what refuse() relies on.
Carte lectureBibliotheque(const QByteArray& texte)
{
    return champsDepuisJsonRest(ordered_json::parse(texte.constData(), texte.constData() + texte.size()));
}

// Whether writing again the fields the text holds gives it back.
bool reecritALIdentique(const QByteArray& texte)
{
    try {
        return texteChampsJsonRest(champsDepuisTexteJsonRest(texte)) == texte;
    } catch (const std::exception&) {
        // A text that cannot be read cannot be given back, so broken variants simply expect a no
        // from the checker.
        return false;
    }
}

// Tells whether the reading threw a standard exception; a reading that returns normally counts as
// accepted, whatever it returned.
bool refuse(const auto& lecture)
{
    try {
        lecture();
    } catch (const std::exception&) {
        return true;
    }
    return false;
}

} // namespace

// The text forms must give exactly what the JSON library gives: the store reads its documents, and
// the server writes its answers, through them.
class TestTexteJsonRest : public QObject
{
    Q_OBJECT

private slots:
    void ecritureCommeLaBibliotheque_data()
    {
        QTest::addColumn<Carte>("champs");
        QTest::newRow("vide") << Carte{};
        // Each simple kind appears at least once, with both ends of the qint64 range. The byte
        // string is given its length, 3, because it starts with a zero byte that would otherwise
        // end it.
        QTest::newRow("types simples")
            << Carte{{"zeta", Valeur()},
                     {"actif", true},
                     {"non", false},
                     {"entier", 12},
                     {"min", std::numeric_limits<qint64>::min()},
                     {"max", std::numeric_limits<qint64>::max()},
                     {"date", Horodatage(1709280000, 589793000)},
                     {"avant1970", Horodatage(-86401, 1)},
                     {"nom", u"Café moulu 250 g"},
                     {"octets", Valeur::octets(QByteArray("\x00\x01\xff", 3))},
                     {"ref", ReferenceDocument{"projects/p/databases/(default)/documents/boutiques/b1"}},
                     {"lieu", PointGeo{48.85, -2.35}}};
        // Reals at the edges of the format: JSON has no number for NaN or the infinities, and the
        // sign of -0.0 is invisible to ==, so only the written text can show that it was kept.
        QTest::newRow("réels") << Carte{{"douze", 12.0},
                                        {"moitie", 0.5},
                                        {"petit", 1e-7},
                                        {"grand", 1e21},
                                        {"negzero", -0.0},
                                        {"nan", std::numeric_limits<double>::quiet_NaN()},
                                        {"inf", std::numeric_limits<double>::infinity()},
                                        {"-inf", -std::numeric_limits<double>::infinity()},
                                        {"min", std::numeric_limits<double>::denorm_min()},
                                        {"maxi", std::numeric_limits<double>::max()},
                                        {"tiers", 1.0 / 3}};
        // Keys need the same escaping as values, so quotes, backslashes and a line feed appear in
        // both, along with an empty key and characters beyond 16 bits.
        QTest::newRow("textes à échapper")
            << Carte{{"", "clé vide"},
                     {"guillemet \" et \\", "a\"b\\c/d"},
                     {"controles", QString::fromUtf8("\x01\b\f\n\r\t\x1f\x7f")},
                     {"émoji", u"😀 – ü"},
                     {"\n", "x"}};
        QTest::newRow("listes et cartes")
            << Carte{{"vide", Liste{}},
                     {"carteVide", Carte{}},
                     {"lignes", Liste{1, 2.5, Carte{{"b", 1}, {"a", Liste{}}}, Liste{Liste{}}}},
                     {"profonde", imbriquee(profondeurMaxValeur - 1)}};
    }

    void ecritureCommeLaBibliotheque()
    {
        QFETCH(Carte, champs);
        const QByteArray texte = texteChampsJsonRest(champs);
        // The comparison is byte for byte, so spacing, escapes and key order must all match the
        // library's output.
        QCOMPARE(texte, texteBibliotheque(champs));
        QVERIFY(estTexteChampsJsonRest(texte));
        const Carte relue = champsDepuisTexteJsonRest(texte);
        QCOMPARE(texteBibliotheque(relue), texte); // types, key order and -0.0 kept
    }

    void lectureCommeLaBibliotheque_data()
    {
        QTest::addColumn<QByteArray>("texte");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("espaces") << QByteArray(
            " { \"a\" : { \"integerValue\" : \"1\" } ,\n\"b\":{\"stringValue\":\"x\"} } ");
        QTest::newRow("échappements")
            << QByteArray("{\"\\u00e9\\/\":{\"stringValue\":\"\\ud83d\\ude00\\u0001\\\"\\\\\"}}");
        // An integer may come as a JSON number as well as a string, and with leading zeros in the
        // string.
        QTest::newRow("entier en nombre")
            << QByteArray(R"({"a":{"integerValue":-42},"b":{"integerValue":"007"}})");
        // The library parses -0 as an integer, which has no negative zero, and -0.0 as a real that
        // keeps its sign; the direct reader has to make the same difference.
        QTest::newRow("réel écrit en entier")
            << QByteArray(R"({"a":{"doubleValue":3},"b":{"doubleValue":-0},"c":{"doubleValue":-0.0}})");
        QTest::newRow("réels en exposant")
            << QByteArray(R"({"a":{"doubleValue":1E+2},"b":{"doubleValue":2.5e-3}})");
        QTest::newRow("NULL_VALUE") << QByteArray(R"({"a":{"nullValue":"NULL_VALUE"}})");
        // The key a comes twice with b between, so both the value kept and the place of a must
        // follow the library.
        QTest::newRow("clé répétée") << QByteArray(
            R"({"a":{"integerValue":"1"},"b":{"booleanValue":true},"a":{"integerValue":"2"}})");
        QTest::newRow("fields null") << QByteArray(R"({"m":{"mapValue":{"fields":null}}})");
        // Bytes in the URL form of base64, with - and _, and a point that gives only its latitude.
        QTest::newRow("formes rares")
            << QByteArray(R"({"o":{"bytesValue":"-_8="},"g":{"geoPointValue":{"latitude":1.5}}})");
        // An offset other than Z is read too: 10:00:00.5 at +02:00 is 08:00:00.5 UTC.
        QTest::newRow("horodatage décalé")
            << QByteArray(R"({"t":{"timestampValue":"2024-03-01T10:00:00.5+02:00"}})");
        QTest::newRow("membre en plus")
            << QByteArray(R"({"l":{"arrayValue":{"x":1,"values":[{"integerValue":"1"}]}}})");
        // The deepest value accepted: profondeurMaxValeur containers under a field. The refusal
        // rows use one more.
        QTest::newRow("au plus profond") << QByteArray::fromStdString(
            champsVersJsonRest(Carte{{"p", imbriquee(profondeurMaxValeur)}}).dump());
        QTest::newRow("autres graphies") << QByteArray(
            R"({"t":{"timestampValue":"2024-03-01T10:00:00.5Z"},"u":{"timestampValue":"2024-03-01T10:00:00.000Z"},)"
            R"("m":{"mapValue":{"fields":{}}},"l":{"arrayValue":{"values":[]}},"e":{"stringValue":"\u001F"}})");
        // AQ is the single byte 1 without its padding; the padded form is AQ==.
        QTest::newRow("octets non canoniques") << QByteArray(R"({"o":{"bytesValue":"AQ"}})");
    }

    void lectureCommeLaBibliotheque()
    {
        QFETCH(QByteArray, texte);
        const Carte attendue = lectureBibliotheque(texte);
        const Carte lue = champsDepuisTexteJsonRest(texte);
        QCOMPARE(lue, attendue);
        // Map equality ignores key order and takes 0.0 and -0.0 as equal, so the written texts are
        // compared as well.
        QCOMPARE(texteBibliotheque(lue), texteBibliotheque(attendue));
        // No answer is fixed by hand: a row may be readable and still not be in the writer's form,
        // and the checker must tell the two apart.
        QCOMPARE(estTexteChampsJsonRest(texte), texteChampsJsonRest(lue) == texte);
    }

    // A text passes as written exactly when writing again what it holds gives it back: checked on
    // every one-byte change, removal and cut of a text holding every kind of value.
    void texteVerifieCommeReecrit()
    {
        // The text is made by the writer itself, so it starts out in the accepted form and each
        // variant differs from it by one edit.
        const QByteArray modele = texteChampsJsonRest(
            Carte{{"n", Valeur()},
                  {"b", true},
                  {"i", -120},
                  {"r", -0.0},
                  {"e", 1.5e-7},
                  {"x", std::numeric_limits<double>::infinity()},
                  {"t", Horodatage(1709280000, 589793000)},
                  {"s", QString::fromUtf8("é\"\\\n\x01/")},
                  {"o", Valeur::octets(QByteArray("\x00\xff", 2))},
                  {"g", PointGeo{48.85, -2.35}},
                  {"ref", ReferenceDocument{"projects/p/databases/(default)/documents/a/b"}},
                  {"l", Liste{1, Liste{}, Carte{}}},
                  {"m", Carte{{"k", "v"}, {"j", 2.5}}}});
        QVERIFY(estTexteChampsJsonRest(modele));
        int ecarts = 0;
        // The last turn, at i equal to the size, leaves the text whole in both variants, which
        // covers the unchanged case.
        for (qsizetype i = 0; i <= modele.size(); ++i) {
            QList<QByteArray> variantes{modele.left(i), QByteArray(modele).remove(i, 1)};
            // The replacement bytes are those with a meaning in JSON, numbers, dates or escapes,
            // plus control characters and \xc3, which opens a two-byte UTF-8 sequence and is
            // invalid alone.
            for (const char c : QByteArrayView("\"\\{}[],:0159.-+eEaAtu \x01\x7f\xc3"))
                if (i < modele.size())
                    variantes.push_back(QByteArray(modele).replace(i, 1, QByteArray(1, c)));
            for (const QByteArray& v : variantes) {
                const bool attendu = reecritALIdentique(v);
                if (estTexteChampsJsonRest(v) != attendu)
                    QFAIL(qPrintable(QStringLiteral("%1 : %2").arg(attendu).arg(QString::fromUtf8(v))));
                // Counts changed texts that are still in the writer's form, such as -120 turned
                // into -150. Without any, a checker that knew only the model would pass.
                ecarts += v != modele && attendu;
            }
        }
        QVERIFY(ecarts > 0); // some changes are other values written as the writer would
    }

    // Documents read one after the other, as a query reads them: names and short texts that come
    // back, others that take their places, more or fewer fields than the document before.
    void lectureDeDocumentsSuccessifs()
    {
        for (int i = 0; i < 3000; ++i) {
            Carte champs;
            // Document i has i % 9 + 1 fields, the first always named état. For i = 4 the others
            // are c59, c66, c73 and c80; names within one document never collide, as k * 7 stays
            // far below 1500.
            for (int k = 0; k <= i % 9; ++k) {
                const QString nom =
                    k == 0 ? QStringLiteral("\u00e9tat") : QStringLiteral("c%1").arg((i * 13 + k * 7) % 1500);
                // The kind follows k: short texts drawn from 700 that come back, timestamps, then
                // long texts that are the same within a document and new in the next.
                if (k % 3 == 0)
                    champs.inserer(nom, QStringLiteral("t%1").arg((i + k) % 700));
                else if (k % 3 == 1)
                    champs.inserer(nom, Horodatage::depuisMicrosecondes(qint64(i) * 1'000'123 + k));
                else
                    champs.inserer(nom, QStringLiteral("texte assez long pour rester à part %1").arg(i));
            }
            QByteArray texte = texteBibliotheque(champs);
            if (i % 5 == 0)
                texte.replace("\"c", "\"\\u0063"); // the same name, escaped
            const Carte lue = champsDepuisTexteJsonRest(texte);
            QCOMPARE(texteBibliotheque(lue), texteBibliotheque(lectureBibliotheque(texte)));
        }
    }

    // Timestamps pass as written only as the writer writes them: valid dates and times, the fewest
    // fraction digits, UTC.
    void horodatagesVerifies()
    {
        // The dates pair near misses: 2024 and 2000 are leap years while 2023 and 1900 are not,
        // and hour 24, minute 60 and second 60 are each one past the usual range. The expected
        // answer comes from rewriting, not from this list.
        for (const char* date :
             {"2024-02-29T23:59:59Z", "2023-02-29T00:00:00Z", "1900-02-29T00:00:00Z",
              "2000-02-29T00:00:00.100Z", "2024-04-31T00:00:00Z", "2024-12-31T24:00:00Z",
              "2024-12-31T23:60:00Z", "2024-12-31T23:59:60Z", "0001-01-01T00:00:00.000000001Z",
              "0000-12-31T00:00:00Z", "9999-12-31T23:59:59.999999Z", "2024-01-01T00:00:00.123000Z",
              "2024-01-01T00:00:00.120Z", "2024-01-01T00:00:00.1234Z", "2024-01-01t00:00:00Z",
              "2024-01-01T00:00:00+00:00", "2024-01-01T00:00:00.000Z"}) {
            const QByteArray texte = QByteArray(R"({"t":{"timestampValue":")") + date + "\"}}";
            QVERIFY2(estTexteChampsJsonRest(texte) == reecritALIdentique(texte), date);
        }
    }

    void refusCommeLaBibliotheque_data()
    {
        QTest::addColumn<QByteArray>("texte");
        QTest::newRow("tronqué") << QByteArray(R"({"a":{"integerValue":"1"})");
        QTest::newRow("reste après") << QByteArray(R"({"a":{"integerValue":"1"}}x)");
        // \xc3 announces a continuation byte, and \x28 is an opening parenthesis instead.
        QTest::newRow("UTF-8 invalide") << QByteArray("{\"a\":{\"stringValue\":\"\xc3\x28\"}}");
        QTest::newRow("surrogat seul") << QByteArray(R"({"a":{"stringValue":"\ud83d"}})");
        QTest::newRow("contrôle brut") << QByteArray("{\"a\":{\"stringValue\":\"\x01\"}}");
        // This is 2 to the power 63, one more than the largest qint64.
        QTest::newRow("entier trop grand") << QByteArray(R"({"a":{"integerValue":"9223372036854775808"}})");
        QTest::newRow("entier réel") << QByteArray(R"({"a":{"integerValue":1.5}})");
        // JSON allows no leading zero in a number, unlike the quoted integer "007" accepted above.
        QTest::newRow("nombre mal formé") << QByteArray(R"({"a":{"doubleValue":01}})");
        QTest::newRow("deux types") << QByteArray(R"({"a":{"integerValue":"1","stringValue":"x"}})");
        QTest::newRow("horodatage sans zone")
            << QByteArray(R"({"a":{"timestampValue":"2024-03-01T10:00:00"}})");
        QTest::newRow("trop profond") << QByteArray::fromStdString(
            R"({"p":)" + versJsonRest(imbriquee(profondeurMaxValeur + 1)).dump() + "}");
    }

    void refusCommeLaBibliotheque()
    {
        QFETCH(QByteArray, texte);
        // The reference is checked first: a row that the library path accepted would not belong
        // here.
        QVERIFY(refuse([&] { lectureBibliotheque(texte); }));
        QVERIFY(refuse([&] { champsDepuisTexteJsonRest(texte); }));
        // The checker must answer no without throwing, since an exception here would fail the
        // test.
        QVERIFY(!estTexteChampsJsonRest(texte));
    }
};

QTEST_APPLESS_MAIN(TestTexteJsonRest)
#include "test_texte_json_rest.moc"
