/*
 * Compares, byte for byte, the backend's HTTP answers with the same documents decoded from the
 * store and written again by the JSON library. Documents holding each kind of value are committed
 * through the API, and one more has its stored text replaced directly in SQL. The reference
 * answers are then built once, in path order, and reused for the single reads, the list and its
 * pages, the queries and the batch reads. The order of the ids matters, since later checks use
 * positions in that array.
 */
#include <memory>

#include <QTest>

#include "backend/http/codec_rest.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "client_test.h"
#include "platform/postgres/base_sql.h"

// The answers that pass the stored fields text on (GET, list, :runQuery, :batchGet) are byte for byte
// those of the documents decoded and written again, for every kind of value, and for a stored text
// written otherwise than the store writes it.
class TestDocumentsTransmis : public QObject
{
    Q_OBJECT

private slots:
    // One client and one server for the whole class.
    void initTestCase();
    void lecturesCommeLesDocumentsDecodes();

private:
    // The Document resource of the stored document, decoded and written by the JSON library.
    Json documentDecode(const QString& chemin, const std::optional<QList<CheminChamp>>& masque = {});
    // dump() writes no spaces, and the comparison is on raw bytes, so spacing, key order and
    // number format all count.
    static QByteArray texte(const Json& j) { return QByteArray::fromStdString(j.dump()); }

    std::unique_ptr<ClientTest> m_client;
};

namespace
{

// Each row is an id and its fields. The initial letters make name order the same as row order, so
// position 4 is "e-imbriques" here, in the lists and in the query results. The values sit at the
// edges: the 64-bit integer limits, a negative zero, control characters, a date before 1970, empty
// maps and arrays.
const char* const documents[][2] = {
    {"a-textes",
     R"({"s":{"stringValue":"guillemet \" barre \\ oblique / ligne \n tab \t contrôle \u0001 \u001f é 😀 – ü"},
        "clé \"échappée\"\n":{"stringValue":""}})"},
    {"b-nombres", R"({"zero":{"integerValue":"0"},"min":{"integerValue":"-9223372036854775808"},
        "max":{"integerValue":"9223372036854775807"},"negzero":{"doubleValue":-0.0},"petit":{"doubleValue":1e-7},
        "grand":{"doubleValue":1.5e300},"dixieme":{"doubleValue":0.1},"douze":{"doubleValue":12},
        "nan":{"doubleValue":"NaN"},"inf":{"doubleValue":"Infinity"},"-inf":{"doubleValue":"-Infinity"}})"},
    {"c-dates",
     R"({"s":{"timestampValue":"2024-03-01T10:00:00Z"},"us":{"timestampValue":"2024-03-01T10:00:00.123456Z"},
        "demi":{"timestampValue":"1969-12-31T23:59:59.5Z"},"fin":{"timestampValue":"9999-12-31T23:59:59.999999Z"}})"},
    {"d-autres", R"({"ref":{"referenceValue":"projects/p/databases/(default)/documents/boutiques/b1"},
        "lieu":{"geoPointValue":{"latitude":48.85,"longitude":-2.35}},"octets":{"bytesValue":"AP8="},
        "rien":{"nullValue":null},"oui":{"booleanValue":true},"non":{"booleanValue":false}})"},
    {"e-imbriques", R"({"m":{"mapValue":{"fields":{"l":{"arrayValue":{"values":[{"integerValue":"1"},
        {"mapValue":{"fields":{"x":{"stringValue":"y"},"l":{"arrayValue":{}}}}},{"mapValue":{}}]}},"vide":{"mapValue":{}}}}},
        "l":{"arrayValue":{"values":[{"stringValue":"x"},{"doubleValue":2.5}]}},"lv":{"arrayValue":{}}})"},
    {"f-vide", "{}"},
};

} // namespace

void TestDocumentsTransmis::initTestCase()
{
    m_client = std::make_unique<ClientTest>();
}

// The lambda fills d by reference and d is returned right after, so executer() has to be finished
// with it when it returns. A document that isn't found leaves d null.
Json TestDocumentsTransmis::documentDecode(const QString& chemin,
                                           const std::optional<QList<CheminChamp>>& masque)
{
    Json d;
    m_client->serveur().executer([&](ServeurBackend& s) {
        const std::optional<DocumentStocke> doc = s.magasin().lire(m_client->projet(), chemin);
        if (doc)
            d = codec_rest::document(m_client->projet(), *doc, masque);
    });
    return d;
}

void TestDocumentsTransmis::lecturesCommeLesDocumentsDecodes()
{
    ClientTest& c = *m_client;
    c.nouveauProjet(QStringLiteral("transmis"));
    Json writes = Json::array();
    QStringList chemins;
    for (const auto& [id, champs] : documents) {
        chemins.push_back(QStringLiteral("valeurs/") + QString::fromUtf8(id));
        writes.push_back(c.ecriture(chemins.back(), Json::parse(champs)));
    }
    const ReponseTest commit = c.commit(writes);
    QVERIFY2(commit.code == 200, commit.brut.constData());
    // A stored text written otherwise (spaces, escapes, integers as numbers, an offset, an empty
    // fields object): answered as the store would write what it holds.
    chemins.push_back(QStringLiteral("valeurs/g-autre-graphie"));
    // Creates the row with no fields, so that the UPDATE has one to change. Sent through the API,
    // the unusual spelling would not be what ends up stored.
    QCOMPARE(c.commit(Json::array({c.ecriture(chemins.back(), Json::object())})).code, 200);
    c.baseDocuments()
        ->preparer(QStringLiteral("UPDATE documents SET champs = ? WHERE projet = ? AND chemin = ?"))
        ->lierTout(QString::fromUtf8(R"( { "z" : {"integerValue": 5}, "a":{"stringValue":"\u00e9\/"},
                       "t":{"timestampValue":"2024-03-01T11:00:00.5+01:00"}, "m":{"mapValue":{"fields":{}}} } )"),
                   c.projet(), chemins.back())
        .executer();

    Json tous = Json::array();
    for (const QString& chemin : chemins) {
        const Json attendu = documentDecode(chemin);
        tous.push_back(attendu);
        const ReponseTest r = c.get("/" + chemin.toUtf8());
        QCOMPARE(r.code, 200);
        QCOMPARE(r.brut, texte(attendu));
    }
    // Two equal texts could both be wrong, so these three checks look at the reference itself: the
    // sign of negative zero is kept, an empty document has no "fields" key, and the integer stored
    // as the number 5 comes out as the text "5".
    QVERIFY(tous[1].dump().find(R"("negzero":{"doubleValue":-0.0})") != std::string::npos);
    QVERIFY(!tous[5].contains("fields"));
    QVERIFY(tous[6].dump().find(R"("z":{"integerValue":"5"})") != std::string::npos);

    // With a mask the stored text can't be passed on whole: only the field s may remain.
    const QList<CheminChamp> masque{codec_rest::cheminChamp(QStringLiteral("s"))};
    ReponseTest r = c.get("/valeurs/a-textes?mask.fieldPaths=s");
    QCOMPARE(r.brut, texte(documentDecode(chemins[0], masque)));

    r = c.get("/valeurs");
    QCOMPARE(r.brut, texte(Json{{"documents", tous}}));
    // Pages of two: each with the token of its last document, the last page without one.
    QByteArray jeton;
    // Seven documents make four pages, starting at 0, 2, 4 and 6. The tokens come from positions
    // 1, 3 and 5, and the last page holds one document.
    for (size_t debut = 0; debut < tous.size(); debut += 2) {
        r = c.get("/valeurs?pageSize=2" + (jeton.isEmpty() ? QByteArray() : "&pageToken=" + jeton));
        Json page = Json::object();
        page["documents"] = Json::array();
        for (size_t i = debut; i < std::min(debut + 2, tous.size()); ++i)
            page["documents"].push_back(tous[i]);
        if (debut + 2 < tous.size()) {
            // The token is the path of the page's last document in URL-safe base64, worked out
            // here rather than taken from the answer, so its form is tested too.
            jeton = chemins[qsizetype(debut + 1)].toUtf8().toBase64(QByteArray::Base64UrlEncoding);
            page["nextPageToken"] = jeton.toStdString();
        }
        QCOMPARE(r.brut, texte(page));
    }

    // All of them by name; those holding "x" in l, which the engine tests on the decoded fields.
    for (const auto& [requete, indices] :
         {std::pair{Json::parse(R"({"from":[{"collectionId":"valeurs"}]})"),
                    std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}},
          std::pair{Json::parse(R"({"from":[{"collectionId":"valeurs"}],"where":{"fieldFilter":{"field":
              {"fieldPath":"l"},"op":"ARRAY_CONTAINS","value":{"stringValue":"x"}}}})"),
                    std::vector<size_t>{4}}}) {
        r = c.runQuery(requete);
        QCOMPARE(r.code, 200);
        // The read time can't be known beforehand: it is taken from the first result, and the
        // others must carry the same one.
        const Json dateLecture = r.json[0]["readTime"];
        Json attendu = Json::array();
        for (const size_t i : indices)
            attendu.push_back(Json{{"document", tous[i]}, {"readTime", dateLecture}});
        QCOMPARE(r.brut, texte(attendu));
    }

    Json noms = Json::array();
    for (const QString& chemin : chemins)
        noms.push_back(c.nom(chemin));
    // A name with no document must come back as "missing", in its place after the found ones.
    noms.push_back(c.nom(QStringLiteral("valeurs/absent")));
    // With the mask, documents that have no field s are still expected as found.
    for (const bool avecMasque : {false, true}) {
        Json corps{{"documents", noms}};
        if (avecMasque)
            corps["mask"] = Json{{"fieldPaths", Json::array({"s"})}};
        r = c.post(":batchGet", corps);
        QCOMPARE(r.code, 200);
        const Json dateLecture = r.json[0]["readTime"];
        Json attendu = Json::array();
        for (const QString& chemin : chemins)
            attendu.push_back(
                Json{{"found", avecMasque ? documentDecode(chemin, masque) : documentDecode(chemin)},
                     {"readTime", dateLecture}});
        attendu.push_back(Json{{"missing", noms.back()}, {"readTime", dateLecture}});
        QCOMPARE(r.brut, texte(attendu));
    }
}

QTEST_GUILESS_MAIN(TestDocumentsTransmis)
#include "test_documents_transmis.moc"
