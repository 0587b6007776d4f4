/*
 * Compares documentsDeRequete with a second reading built on the nlohmann::json tree: for the same
 * bytes, both must give the same paths, fields and dates. The bodies come from element, which
 * writes real fields through champsVersJsonRest, or from JSON spelled out by hand where the exact
 * form matters. Another pair of slots feeds bodies that must be refused and tells unreadable text
 * from values without a valid form by the exception type. The last slot covers documentDeLecture,
 * which reads one document on its own.
 */
#include <limits>
#include <nlohmann/json.hpp>

#include <QTest>

#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/reponse_documents_rest.h"
#include "platform/values/erreur.h"
#include "platform/values/json_rest.h"
#include "platform/values/limites_valeurs.h"
#include "platform/values/texte_json_rest.h"

using Json = nlohmann::ordered_json;

namespace
{

// Its length, 41 bytes, is passed to documentsDeRequete so that a name ending in "documents/c/a"
// is read as "c/a". The text is pure ASCII, so the byte count is also the number of characters
// that mid drops in parLaBibliotheque.
const QByteArray racine = "projects/p/databases/(default)/documents/";

// Wraps the integer 1 in exactly niveaux containers, a list when i is even and a map when it is
// odd, so both kinds count towards the depth. For example, 2 gives {"c": [1]} and 0 gives the bare
// 1.
Valeur imbriquee(int niveaux)
{
    Valeur v = 1;
    for (int i = 0; i < niveaux; ++i)
        v = i % 2 ? Valeur(Carte{{"c", v}}) : Valeur(Liste{v});
    return v;
}

// One element of a :runQuery answer holding a document with these fields.
Json element(const QString& id, const Carte& champs)
{
    return {{"document",
             {{"name", (racine + id.toUtf8()).toStdString()},
              {"fields", champsVersJsonRest(champs)},
              {"createTime", "2025-01-01T00:00:00Z"},
              {"updateTime", "2025-03-01T08:00:00.123456Z"}}},
            {"readTime", "2025-03-02T00:00:00Z"}};
}

// With -1, dump writes everything on one line; the "indentée" row passes 2 to get line breaks and
// spaces between tokens.
QByteArray texte(const Json& j, int indentation = -1)
{
    return QByteArray::fromStdString(j.dump(indentation));
}

// What the JSON library's tree gives for the same answer.
std::vector<DocumentDistant> parLaBibliotheque(const QByteArray& corps)
{
    std::vector<DocumentDistant> documents;
    for (const Json& e : Json::parse(corps.constData(), corps.constData() + corps.size())) {
        // Elements that carry just a readTime, a transaction or a skip count add nothing, so the
        // result counts documents and not array elements.
        if (!e.contains("document"))
            continue;
        const Json& d = e.at("document");
        // A document without "fields" gives an empty Carte, but a missing "name" makes at() throw,
        // so a row of the comparison that holds a document must name it.
        documents.push_back({QString::fromStdString(d.at("name").get<std::string>()).mid(racine.size()),
                             d.contains("fields") ? champsDepuisJsonRest(d.at("fields")) : Carte(),
                             dateModification(d)});
    }
    return documents;
}

} // namespace

// A :runQuery or GET answer read in one pass gives what the JSON library's tree gives.
class TestReponseDocumentsRest : public QObject
{
    Q_OBJECT

private slots:
    void requeteCommeLaBibliotheque_data()
    {
        QTest::addColumn<QByteArray>("corps");
        // Values that are easily altered on the way through text: the largest qint64, which a
        // double would round, negative zero, the smallest denormal, and 3.0, which must stay a
        // real and not turn into the integer 3.
        const Carte simples{
            {"n", std::numeric_limits<qint64>::max()},
            {"min", std::numeric_limits<qint64>::min()},
            {"reels", Liste{0.1, -0.0, 1e308, std::numeric_limits<double>::denorm_min(), 3.0}},
            {"nan", std::numeric_limits<double>::quiet_NaN()},
            {"oui", true},
            {"rien", Valeur()},
            {"date", Horodatage(1709280000, 589793000)}};
        QTest::newRow("vide") << QByteArray("[]");
        QTest::newRow("sans document") << QByteArray(R"([{"readTime":"2025-01-01T00:00:00Z"}])");
        // Four elements must give two documents, and the second of them has an empty field map.
        QTest::newRow("transaction, documents et résultats sautés")
            << texte(Json::array({{{"transaction", "dA=="}},
                                  element("ventes/a", simples),
                                  element("ventes/b", Carte{}),
                                  {{"readTime", "2025-01-01T00:00:00Z"}, {"skippedResults", 3}}}));
        QTest::newRow("échappements et paires de substitution") << QByteArray(
            "[{\"document\":{\"name\":\"projects/p/databases/(default)/documents/c/\\u00e9t\\u00e9\","
            "\"fields\":{\"t\\u00e9\":{\"stringValue\":"
            "\"\\ud83d\\ude00 \\\"\\\\\\/\\b\\f\\n\\r\\t\\u0001\"}}}}]");
        // Here integerValue is a bare number instead of a quoted one, and the double uses a
        // capital E with a plus sign.
        QTest::newRow("formes admises") << QByteArray(
            R"([{"document":{"name":"projects/p/databases/(default)/documents/c/a","fields":{)"
            R"("i":{"integerValue":-42},"d":{"doubleValue":1E+2},"z":{"nullValue":"NULL_VALUE"}}}}])");
        // The bytes contain "-" and "_", which belong to the URL-safe base64 alphabet, and the
        // longitude is written without a fraction.
        QTest::newRow("formes rares") << QByteArray(
            R"([{"document":{"name":"projects/p/databases/(default)/documents/c/a","fields":{)"
            R"("o":{"bytesValue":"-_8="},"g":{"geoPointValue":{"latitude":1.5,"longitude":2}}}}}])");
        // The deepest nesting that must still be read; the "trop profond" row below adds one level
        // and must fail.
        QTest::newRow("au plus profond")
            << texte(Json::array({element("c/a", Carte{{"p", imbriquee(profondeurMaxValeur)}})}));
        // Unknown members stand before, inside and after the document, and "y" comes ahead of
        // "name". The reader must skip nested values of several kinds and cannot count on a fixed
        // order.
        QTest::newRow("membres inconnus") << QByteArray(
            R"([{"x":[[[]],{}],"document":{"y":{"a":[1,-2.5e3,true,false,null,{"b":"\u00e9"}]},)"
            R"("name":"projects/p/databases/(default)/documents/c/a"},"z":0}])");
        QTest::newRow("indentée") << texte(
            Json::array({element("ventes/a", simples), element("ventes/b", simples)}), 2);
    }

    void requeteCommeLaBibliotheque()
    {
        QFETCH(QByteArray, corps);
        const std::vector<DocumentDistant> attendus = parLaBibliotheque(corps);
        const std::vector<DocumentDistant> lus = documentsDeRequete(corps, racine.size());
        // QCOMPARE leaves the slot on a mismatch, so the loop can index both vectors with the same
        // i.
        QCOMPARE(lus.size(), attendus.size());
        for (size_t i = 0; i < lus.size(); ++i) {
            QCOMPARE(lus[i].chemin, attendus[i].chemin);
            // The text compares the kinds of numbers, -0.0 and NaN too.
            QCOMPARE(texteChampsJsonRest(lus[i].champs), texteChampsJsonRest(attendus[i].champs));
            QCOMPARE(lus[i].modification, attendus[i].modification);
        }
    }

    void reponsesRefusees_data()
    {
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<bool>("illisible"); // else a value the protocol has no form for
        QTest::newRow("tronquée") << QByteArray(R"([{"document":{"name":"x")") << true;
        QTest::newRow("reste après") << QByteArray("[]x") << true;
        QTest::newRow("pas un tableau") << QByteArray(R"({"document":{"name":"x"}})") << true;
        QTest::newRow("document sans nom") << QByteArray(R"([{"document":{"fields":{}}}])") << true;
        QTest::newRow("nom non texte") << QByteArray(R"([{"document":{"name":12}}])") << true;
        // The first half of a surrogate pair with no second half is not a character, so the text
        // is refused as unreadable.
        QTest::newRow("surrogat seul") << QByteArray(R"([{"document":{"name":"\ud83d"}}])") << true;
        // The byte c3 opens a two-byte sequence, but 28 is "(" and not a continuation byte.
        QTest::newRow("UTF-8 invalide") << QByteArray("[{\"document\":{\"name\":\"\xc3\x28\"}}]") << true;
        // One more than the largest qint64, 9223372036854775807. The JSON is well formed, so the
        // failure concerns the value and not the answer.
        QTest::newRow("entier trop grand")
            << QByteArray(
                   R"([{"document":{"name":"n","fields":{"a":{"integerValue":"9223372036854775808"}}}}])")
            << false;
        QTest::newRow("trop profond")
            << texte(Json::array({element("c/a", Carte{{"p", imbriquee(profondeurMaxValeur + 1)}})}))
            << false;
    }

    void reponsesRefusees()
    {
        QFETCH(QByteArray, corps);
        QFETCH(bool, illisible);
        // The exception type is the result under test: ErreurCloud with its fixed message for
        // unreadable text, ErreurValeur with some message for a value out of bounds. An exception
        // outside these two handlers escapes and fails the test.
        try {
            documentsDeRequete(corps, racine.size());
            QFAIL("réponse acceptée");
        } catch (const ErreurCloud& e) {
            QVERIFY(illisible);
            QCOMPARE(e.message(), QStringLiteral("Réponse illisible du serveur."));
        } catch (const ErreurValeur& e) {
            QVERIFY(!illisible);
            QVERIFY(!e.message().isEmpty());
        }
    }

    void lectureDUnDocument()
    {
        const Json document = element("c/a", Carte{{"t", u"😀"}, {"n", 7}}).at("document");
        const DocumentDistant d = documentDeLecture(texte(document));
        // documentDeLecture gets no prefix length, and it leaves the path empty although the JSON
        // holds a name.
        QVERIFY(d.chemin.isEmpty());
        QCOMPARE(d.champs, (Carte{{"t", u"😀"}, {"n", 7}}));
        QCOMPARE(d.modification, dateModification(document));
        // Valid JSON whose root is an array is still refused, since a single document must be an
        // object.
        QVERIFY_THROWS_EXCEPTION(ErreurCloud, documentDeLecture("[1]"));
    }
};

QTEST_APPLESS_MAIN(TestReponseDocumentsRest)
#include "test_reponse_documents_rest.moc"
