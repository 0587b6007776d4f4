/*
 * Sends structured queries over HTTP and compares the ids, fields and error texts of the answers
 * with fixed expectations. One small data set of mixed types is committed first, and the later
 * slots read it through the shared client. The table-driven tests hold their requests as JSON text
 * and compare the returned ids as one comma-separated string, so order counts as much as content.
 * Tests that need other documents move the client to a project of their own and switch back at the
 * end, because the slots after them expect the first project.
 */
#include <memory>

#include <QTest>

#include "backend/serveur_embarque.h"
#include "client_test.h"
#include "platform/postgres/base_sql.h"

// :runQuery and :runAggregationQuery over HTTP: a table of documents × queries for the filters and
// the ordering, cursors, offset / limit / select, collection groups, the empty answer and count.
class TestRequetes : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the slots in the order of their declaration, this one first and once. When it
    // fails, the tests after it are not run, so none of them has to check that the fixture is
    // there. A slot ending in _data supplies the rows for the slot of the same name.
    void initTestCase();
    void filtresEtOrdre_data();
    void filtresEtOrdre();
    void curseurs_data();
    void curseurs();
    void decalageLimiteSelection();
    void reponseVide();
    void reponseLongueEnMorceaux();
    void groupesDeCollections();
    void sousCollection();
    void agregations();
    void listeDeDocuments();
    void requetesInvalides_data();
    void requetesInvalides();
    void documentIllisible();

private:
    // Created in initTestCase and shared by the slots. It carries the current project as state, so
    // a test that calls nouveauProjet has to hand the former project back with utiliserProjet.
    std::unique_ptr<ClientTest> m_client;
};

namespace
{

// Invalid JSON throws here, before anything is sent, so a typing error in a row shows up as an
// exception and not as an answer of the server.
Json parse(const QString& texte)
{
    return Json::parse(texte.toStdString());
}

// The text is compact and keeps the members in the order in which the Json value lists them.
// Comparisons made with it therefore check that order too, and any extra member makes them fail.
QString tx(const Json& j)
{
    return QString::fromStdString(j.dump());
}

// Fixture of the collection "articles":
//   a: n=1        s="b"  tags=[x,y]  t=2024-01-01T00:00:00.000001Z  m={k:1}
//   b: n=2.5      s="a"  tags=[y]    nul=null
//   c: n=3        s="c"  tags=[]     v=NaN
//   d: n="3"      s="d"
//   e: n=3.0      s="e"  b=true
//   f: n=null     s="f"  v=1.0
//   g: (no fields)
const char* const fixture = R"({
  "a": {"n":{"integerValue":"1"},"s":{"stringValue":"b"},"tags":{"arrayValue":{"values":[{"stringValue":"x"},{"stringValue":"y"}]}},
        "t":{"timestampValue":"2024-01-01T00:00:00.000001Z"},"m":{"mapValue":{"fields":{"k":{"integerValue":"1"}}}}},
  "b": {"n":{"doubleValue":2.5},"s":{"stringValue":"a"},"tags":{"arrayValue":{"values":[{"stringValue":"y"}]}},"nul":{"nullValue":null}},
  "c": {"n":{"integerValue":"3"},"s":{"stringValue":"c"},"tags":{"arrayValue":{}},"v":{"doubleValue":"NaN"}},
  "d": {"n":{"stringValue":"3"},"s":{"stringValue":"d"}},
  "e": {"n":{"doubleValue":3.0},"s":{"stringValue":"e"},"b":{"booleanValue":true}},
  "f": {"n":{"nullValue":null},"s":{"stringValue":"f"},"v":{"doubleValue":1.0}},
  "g": {}
})";

} // namespace

// Each key of the fixture becomes the document articles/{key}. Together with the two documents
// that queries of articles must leave out, nine writes go into a single commit.
void TestRequetes::initTestCase()
{
    m_client = std::make_unique<ClientTest>();
    m_client->nouveauProjet(QStringLiteral("requetes"));
    Json writes = Json::array();
    const Json docs = Json::parse(fixture);
    for (auto it = docs.begin(); it != docs.end(); ++it)
        writes.push_back(
            m_client->ecriture(QStringLiteral("articles/") + QString::fromStdString(it.key()), it.value()));
    // A document of another collection and of a sub-collection, which a query of "articles" must not see.
    writes.push_back(
        m_client->ecriture(QStringLiteral("autres/a"), Json::parse(R"({"n":{"integerValue":"1"}})")));
    // This sub-collection has the same id as its parent collection. A query that matched only the
    // last collection id, whatever the parent, would return z among a to g. sousCollection reads
    // it on purpose.
    writes.push_back(m_client->ecriture(QStringLiteral("articles/a/articles/z"),
                                        Json::parse(R"({"n":{"integerValue":"1"}})")));
    const ReponseTest r = m_client->commit(writes);
    QVERIFY2(r.code == 200, r.brut.constData());
}

// A row holds the JSON of where, the JSON of orderBy and the expected ids. An empty where or
// orderBy leaves that clause out of the request, and an empty expectation means that no document
// may come back.
void TestRequetes::filtresEtOrdre_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("attendu");
    // The value is inserted without quotes, so the caller passes a complete typed value such as
    // {"integerValue":"3"}. The three arguments are replaced in one pass, so a percent sign inside
    // a value is not taken for a placeholder.
    const auto champ = [](const char* f, const char* op, const char* v) {
        return QStringLiteral(R"({"fieldFilter":{"field":{"fieldPath":"%1"},"op":"%2","value":%3}})")
            .arg(QLatin1String(f), QLatin1String(op), QLatin1String(v));
    };
    const auto unaire = [](const char* f, const char* op) {
        return QStringLiteral(R"({"unaryFilter":{"field":{"fieldPath":"%1"},"op":"%2"}})")
            .arg(QLatin1String(f), QLatin1String(op));
    };
    const QString trois = QStringLiteral(R"({"integerValue":"3"})");
    QTest::newRow("sans filtre : ordre des noms")
        << QString() << QString() << QStringLiteral("a,b,c,d,e,f,g");
    // Numbers are equal across the integer and double types: the integer 3 of c and the double 3.0
    // of e both match. The string "3" of d has another type and stays out.
    QTest::newRow("EQUAL 3 : 3 et 3.0, pas \"3\"")
        << champ("n", "EQUAL", R"({"integerValue":"3"})") << QString() << QStringLiteral("c,e");
    QTest::newRow("EQUAL 2.5") << champ("n", "EQUAL", R"({"doubleValue":2.5})") << QString()
                               << QStringLiteral("b");
    QTest::newRow("EQUAL booléen") << champ("b", "EQUAL", R"({"booleanValue":true})") << QString()
                                   << QStringLiteral("e");
    QTest::newRow("EQUAL texte") << champ("s", "EQUAL", R"({"stringValue":"d"})") << QString()
                                 << QStringLiteral("d");
    // A field that is absent is not null: g has no n and is not returned.
    QTest::newRow("EQUAL null") << champ("n", "EQUAL", R"({"nullValue":null})") << QString()
                                << QStringLiteral("f");
    QTest::newRow("EQUAL champ imbriqué")
        << champ("m.k", "EQUAL", R"({"integerValue":"1"})") << QString() << QStringLiteral("a");
    // c and e are equal to 3, f is null and g has no n. The string of d counts as different from
    // the number 3, which leaves a, b and d.
    QTest::newRow("NOT_EQUAL 3 : sans null ni absent, ordre implicite sur n")
        << champ("n", "NOT_EQUAL", R"({"integerValue":"3"})") << QString() << QStringLiteral("a,b,d");
    // Null sorts before the numbers, yet f is not returned: an inequality only matches values of
    // the same type as its operand. That leaves 1 and 2.5.
    QTest::newRow("LESS_THAN 3 : nombres seulement")
        << champ("n", "LESS_THAN", R"({"integerValue":"3"})") << QString() << QStringLiteral("a,b");
    QTest::newRow("LESS_THAN_OR_EQUAL 2.5")
        << champ("n", "LESS_THAN_OR_EQUAL", R"({"doubleValue":2.5})") << QString() << QStringLiteral("a,b");
    QTest::newRow("GREATER_THAN_OR_EQUAL 3") << champ("n", "GREATER_THAN_OR_EQUAL", R"({"integerValue":"3"})")
                                             << QString() << QStringLiteral("c,e");
    QTest::newRow("GREATER_THAN 1") << champ("n", "GREATER_THAN", R"({"integerValue":"1"})") << QString()
                                    << QStringLiteral("b,c,e");
    QTest::newRow("GREATER_THAN texte : textes seulement")
        << champ("n", "GREATER_THAN", R"({"stringValue":"2"})") << QString() << QStringLiteral("d");
    // The same rule seen from the other side: numbers and strings sort after null, but the operand
    // is null, so only the null of f matches.
    QTest::newRow("GREATER_THAN_OR_EQUAL null : les null seulement")
        << champ("n", "GREATER_THAN_OR_EQUAL", R"({"nullValue":null})") << QString() << QStringLiteral("f");
    QTest::newRow("intervalle d'horodatages inclus")
        << champ("t", "GREATER_THAN_OR_EQUAL", R"({"timestampValue":"2024-01-01T00:00:00.000001Z"})")
        << QString() << QStringLiteral("a");
    // The bound is exactly the timestamp of a. The inclusive row above returns a, and this strict
    // one returns nothing.
    QTest::newRow("intervalle d'horodatages à la microseconde")
        << champ("t", "GREATER_THAN", R"({"timestampValue":"2024-01-01T00:00:00.000001Z"})") << QString()
        << QString();
    QTest::newRow("ARRAY_CONTAINS") << champ("tags", "ARRAY_CONTAINS", R"({"stringValue":"y"})") << QString()
                                    << QStringLiteral("a,b");
    // Each element of the list is compared with its own type: the integer 1 finds a and the string
    // "3" finds d, while the number 3 of c and e is not in the list.
    QTest::newRow("IN") << champ("n", "IN",
                                 R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"3"}]}})")
                        << QString() << QStringLiteral("a,d");
    QTest::newRow("IN 3.0 trouve 3") << champ("n", "IN", R"({"arrayValue":{"values":[{"doubleValue":3.0}]}})")
                                     << QString() << QStringLiteral("c,e");
    QTest::newRow("ARRAY_CONTAINS_ANY")
        << champ("tags", "ARRAY_CONTAINS_ANY",
                 R"({"arrayValue":{"values":[{"stringValue":"x"},{"stringValue":"z"}]}})")
        << QString() << QStringLiteral("a");
    // a, c and e hold a listed number, the double 3.0 of e being equal to the integer 3. The null
    // of f and the missing n of g are left out as well, as for NOT_EQUAL.
    QTest::newRow("NOT_IN") << champ(
                                   "n", "NOT_IN",
                                   R"({"arrayValue":{"values":[{"integerValue":"1"},{"integerValue":"3"}]}})")
                            << QString() << QStringLiteral("b,d");
    // One null in the list empties the answer, even though a to e hold an n that is not null.
    QTest::newRow("NOT_IN avec null : rien")
        << champ("n", "NOT_IN", R"({"arrayValue":{"values":[{"nullValue":null}]}})") << QString()
        << QString();
    QTest::newRow("IS_NULL") << unaire("n", "IS_NULL") << QString() << QStringLiteral("f");
    QTest::newRow("IS_NAN") << unaire("v", "IS_NAN") << QString() << QStringLiteral("c");
    // With no orderBy, the result follows the filtered field: 1, 2.5, 3, 3.0, then the string. By
    // name alone d would come before e. c and e are equal on n, so their names decide between
    // them.
    QTest::newRow("IS_NOT_NULL : ordre implicite sur n")
        << unaire("n", "IS_NOT_NULL") << QString() << QStringLiteral("a,b,c,e,d");
    // Only c and f have a field v. Documents without it do not pass as "not NaN", so f is alone.
    QTest::newRow("IS_NOT_NAN") << unaire("v", "IS_NOT_NAN") << QString() << QStringLiteral("f");
    QTest::newRow("OR") << QStringLiteral(R"({"compositeFilter":{"op":"OR","filters":[%1,%2]}})")
                               .arg(champ("n", "EQUAL", R"({"integerValue":"1"})"),
                                    champ("s", "EQUAL", R"({"stringValue":"e"})"))
                        << QString() << QStringLiteral("a,e");
    QTest::newRow("AND") << QStringLiteral(R"({"compositeFilter":{"op":"AND","filters":[%1,%2]}})")
                                .arg(champ("tags", "ARRAY_CONTAINS", R"({"stringValue":"y"})"),
                                     champ("n", "LESS_THAN", R"({"integerValue":"2"})"))
                         << QString() << QStringLiteral("a");
    // The inner AND keeps e, since c has n equal to 3 but another s, and the null of f satisfies
    // the other branch. The temporary byte array behind constData lives until the end of the whole
    // statement, long enough for champ to copy its text.
    QTest::newRow("AND dans OR")
        << QStringLiteral(
               R"({"compositeFilter":{"op":"OR","filters":[{"compositeFilter":{"op":"AND","filters":[%1,%2]}},%3]}})")
               .arg(champ("n", "EQUAL", trois.toLatin1().constData()),
                    champ("s", "EQUAL", R"({"stringValue":"e"})"), unaire("n", "IS_NULL"))
        << QString() << QStringLiteral("e,f");
    // The project's root is not written into the rows: filtresEtOrdre puts it in place of NOM/
    // before parsing. Document names are compared as full references, so f and g come after e.
    QTest::newRow("__name__ GREATER_THAN")
        << champ("__name__", "GREATER_THAN", R"({"referenceValue":"NOM/articles/e"})") << QString()
        << QStringLiteral("f,g");
    // Sorting on a field drops the documents that lack it, here g. The values of s run f, e, d, c,
    // b, a, and "b" belongs to document a, which is why a comes before b.
    QTest::newRow("orderBy s desc : sans s exclu")
        << QString() << QStringLiteral(R"([{"field":{"fieldPath":"s"},"direction":"DESCENDING"}])")
        << QStringLiteral("f,e,d,c,a,b");
    // Types come in the order null, numbers, strings: f, then 1, 2.5, 3 and 3.0, then d. c and e
    // are equal and follow the ascending order of their names.
    QTest::newRow("orderBy n : ordre des types")
        << QString() << QStringLiteral(R"([{"field":{"fieldPath":"n"}}])") << QStringLiteral("f,a,b,c,e,d");
    // This is the exact reverse of the ascending row, ties included: the implicit sort on the name
    // takes the direction of the last orderBy, so e comes before c.
    QTest::newRow("orderBy n desc : __name__ desc aussi")
        << QString() << QStringLiteral(R"([{"field":{"fieldPath":"n"},"direction":"DESCENDING"}])")
        << QStringLiteral("d,e,c,b,a,f");
    // Arrays are compared element by element: the empty array of c comes first, then [x,y] of a,
    // then [y] of b, because x is less than y. The documents without tags are dropped.
    QTest::newRow("orderBy plusieurs champs")
        << QString()
        << QStringLiteral(
               R"([{"field":{"fieldPath":"tags"}},{"field":{"fieldPath":"s"},"direction":"DESCENDING"}])")
        << QStringLiteral("c,a,b");
    QTest::newRow("orderBy __name__ desc")
        << QString() << QStringLiteral(R"([{"field":{"fieldPath":"__name__"},"direction":"DESCENDING"}])")
        << QStringLiteral("g,f,e,d,c,b,a");
    QTest::newRow("filtre et tri sur un autre champ")
        << champ("n", "EQUAL", R"({"integerValue":"3"})")
        << QStringLiteral(R"([{"field":{"fieldPath":"s"},"direction":"DESCENDING"}])")
        << QStringLiteral("e,c");
}

void TestRequetes::filtresEtOrdre()
{
    QFETCH(QString, where);
    QFETCH(QString, orderBy);
    QFETCH(QString, attendu);
    auto& c = *m_client;
    // NOM/ is replaced with the root that c.nom gives for an empty path. That root ends with a
    // slash, so "NOM/articles/e" becomes the full name of articles/e in the current project.
    Json q = parse(QStringLiteral(R"({"from":[{"collectionId":"articles"}]})"));
    where.replace(QStringLiteral("NOM/"), QString::fromStdString(c.nom(QString())));
    if (!where.isEmpty())
        q["where"] = parse(where);
    if (!orderBy.isEmpty())
        q["orderBy"] = parse(orderBy);
    const ReponseTest r = c.runQuery(q);
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(ClientTest::ids(r), attendu);
}

// A cursor is a position in the sorted list, and "before" says on which side of the documents
// equal to its values it lies. With startAt, true keeps the equal documents and false skips them;
// with endAt, true leaves them out and false keeps them.
void TestRequetes::curseurs_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("startAt");
    QTest::addColumn<QString>("endAt");
    QTest::addColumn<QString>("attendu");
    // orderBy n: f(null), a(1), b(2.5), c(3), e(3.0), d("3")
    const QString trois = QStringLiteral(R"({"values":[{"integerValue":"3"}],"before":%1})");
    QTest::newRow("startAt 3") << QStringLiteral("ASCENDING") << trois.arg(QLatin1String("true")) << QString()
                               << QStringLiteral("c,e,d");
    // c and e both equal 3 and the cursor names no document, so both are skipped and only d
    // remains.
    QTest::newRow("startAfter 3") << QStringLiteral("ASCENDING") << trois.arg(QLatin1String("false"))
                                  << QString() << QStringLiteral("d");
    QTest::newRow("endBefore 3") << QStringLiteral("ASCENDING") << QString()
                                 << trois.arg(QLatin1String("true")) << QStringLiteral("f,a,b");
    QTest::newRow("endAt 3") << QStringLiteral("ASCENDING") << QString() << trois.arg(QLatin1String("false"))
                             << QStringLiteral("f,a,b,c,e");
    // The second value stands for the implicit sort on the name, after n. It places the cursor
    // inside the tie: c, equal on n but earlier by name, is dropped, and the answer starts at e.
    QTest::newRow("startAt 3 et nom e")
        << QStringLiteral("ASCENDING")
        << QStringLiteral(
               R"({"values":[{"integerValue":"3"},{"referenceValue":"NOM/articles/e"}],"before":true})")
        << QString() << QStringLiteral("e,d");
    // A reference made of a bare id is resolved within the queried collection. The cursor lies
    // just after c, so e, which has the same n, is still returned.
    QTest::newRow("startAfter 3 et nom c (id seul)")
        << QStringLiteral("ASCENDING")
        << QStringLiteral(R"({"values":[{"integerValue":"3"},{"referenceValue":"c"}],"before":false})")
        << QString() << QStringLiteral("e,d");
    QTest::newRow("entre deux bornes")
        << QStringLiteral("ASCENDING")
        << QStringLiteral(R"({"values":[{"integerValue":"1"}],"before":false})")
        << trois.arg(QLatin1String("false")) << QStringLiteral("b,c,e");
    // The descending list is d, e, c, b, a, f. Passing the equal values in that direction skips d,
    // e and c and leaves the smaller numbers and then null.
    QTest::newRow("descendant, après 3 (liste suivante de l'application)")
        << QStringLiteral("DESCENDING") << trois.arg(QLatin1String("false")) << QString()
        << QStringLiteral("b,a,f");
    QTest::newRow("descendant, startAt 3") << QStringLiteral("DESCENDING") << trois.arg(QLatin1String("true"))
                                           << QString() << QStringLiteral("e,c,b,a,f");
}

// NOM/ is replaced in startAt only, so a row has to write the bounds of endAt without it.
void TestRequetes::curseurs()
{
    QFETCH(QString, direction);
    QFETCH(QString, startAt);
    QFETCH(QString, endAt);
    QFETCH(QString, attendu);
    auto& c = *m_client;
    Json q = parse(
        QStringLiteral(
            R"({"from":[{"collectionId":"articles"}],"orderBy":[{"field":{"fieldPath":"n"},"direction":"%1"}]})")
            .arg(direction));
    const QString racine = QString::fromStdString(c.nom(QString()));
    startAt.replace(QStringLiteral("NOM/"), racine);
    if (!startAt.isEmpty())
        q["startAt"] = parse(startAt);
    if (!endAt.isEmpty())
        q["endAt"] = parse(endAt);
    const ReponseTest r = c.runQuery(q);
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(ClientTest::ids(r), attendu);
}

void TestRequetes::decalageLimiteSelection()
{
    auto& c = *m_client;
    // The limit is accepted both as a plain number, as here, and wrapped as {"value":10}, as in
    // the next request.
    ReponseTest r = c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"articles"}],"limit":2})")));
    QCOMPARE(ClientTest::ids(r), QStringLiteral("a,b"));
    r = c.runQuery(
        parse(QStringLiteral(R"({"from":[{"collectionId":"articles"}],"offset":5,"limit":{"value":10}})")));
    // Five of the seven documents are skipped, which leaves f and g, under the limit of 10. The
    // number skipped is reported in the first element of the answer.
    QCOMPARE(ClientTest::ids(r), QStringLiteral("f,g"));
    QCOMPARE(r.json[0]["skippedResults"].get<int>(), 5);
    // Zero is a real limit that returns no document; it does not mean "no limit".
    r = c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"articles"}],"limit":0})")));
    QCOMPARE(ClientTest::ids(r), QString());
    // The application asks for one more than it shows: the limit is applied after the order.
    r = c.runQuery(parse(QStringLiteral(
        R"({"from":[{"collectionId":"articles"}],"orderBy":[{"field":{"fieldPath":"s"},"direction":"DESCENDING"}],"limit":3})")));
    QCOMPARE(ClientTest::ids(r), QStringLiteral("f,e,d"));
    // select: filters still see every field; the answer holds the chosen ones.
    r = c.runQuery(parse(QStringLiteral(
        R"({"from":[{"collectionId":"articles"}],"select":{"fields":[{"fieldPath":"s"},{"fieldPath":"m.k"}]},
        "where":{"fieldFilter":{"field":{"fieldPath":"n"},"op":"EQUAL","value":{"integerValue":"1"}}}})")));
    // The whole text is compared, so n, tags or t slipping through the selection would fail the
    // test. The filter is on n, a field that is not selected, which shows that filtering works on
    // the full document.
    QCOMPARE(tx(r.json[0]["document"]["fields"]),
             QStringLiteral(
                 R"({"s":{"stringValue":"b"},"m":{"mapValue":{"fields":{"k":{"integerValue":"1"}}}}})"));
    // Selecting only __name__ asks for no field at all: the member "fields" is missing, not empty,
    // while the document's metadata is still sent.
    r = c.runQuery(parse(QStringLiteral(
        R"({"from":[{"collectionId":"articles"}],"select":{"fields":[{"fieldPath":"__name__"}]},"limit":1})")));
    QVERIFY(!r.json[0]["document"].contains("fields"));
    QVERIFY(r.json[0]["document"].contains("updateTime"));
}

// An empty result is not an empty array: it holds one element whose single member is readTime. The
// two size checks exclude both a bare [] and an element with an empty document.
void TestRequetes::reponseVide()
{
    auto& c = *m_client;
    const ReponseTest r = c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"inexistante"}]})")));
    QCOMPARE(r.code, 200);
    QVERIFY(r.json.is_array());
    QCOMPARE(r.json.size(), size_t(1));
    QCOMPARE(r.json[0].size(), size_t(1));
    QVERIFY(r.json[0]["readTime"].is_string());
}

// A long answer goes out in chunks as the documents are read, a short one whole: both complete.
void TestRequetes::reponseLongueEnMorceaux()
{
    ClientTest& c = *m_client;
    // The later slots query the articles of this project, so its id is kept here and put back on
    // the last line.
    const QString projet = c.projet();
    c.nouveauProjet(QStringLiteral("longue"));
    // 400 documents of 2000 characters make about 800,000 bytes of text, enough for the answer to
    // go out in chunks.
    const std::string texte(2000, 'x');
    const int n = 400;
    Json writes = Json::array();
    // The number is padded to three digits, l000 to l399, so that the order of the names is also
    // the numeric order. The last query relies on this when it expects l000 and l001.
    for (int i = 0; i < n; ++i)
        writes.push_back(
            c.ecriture(QStringLiteral("lignes/l%1").arg(i, 3, 10, QLatin1Char('0')),
                       Json{{"i", {{"integerValue", std::to_string(i)}}}, {"t", {{"stringValue", texte}}}}));
    QCOMPARE(c.commit(writes).code, 200);
    // Header names and the value are compared without regard to case. The first Transfer-Encoding
    // header decides, and an answer without one counts as not chunked.
    const auto enMorceaux = [](const ReponseTest& r) {
        for (const auto& [nom, valeur] : r.entetes)
            if (nom.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
                return valeur.compare("chunked", Qt::CaseInsensitive) == 0;
        return false;
    };

    ReponseTest r = c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"lignes"}],
        "orderBy":[{"field":{"fieldPath":"i"},"direction":"DESCENDING"}]})")));
    QCOMPARE(r.code, 200);
    QVERIFY(enMorceaux(r));
    QCOMPARE(r.json.size(), size_t(n));
    // The order is descending and numeric, so element 0 holds 399 and element 399 holds 0.
    // Comparing the long text of every document as well shows that nothing was lost or cut where
    // two chunks meet.
    for (int i = 0; i < n; ++i) {
        QCOMPARE(r.json[size_t(i)]["document"]["fields"]["i"]["integerValue"].get<std::string>(),
                 std::to_string(n - 1 - i));
        QCOMPARE(r.json[size_t(i)]["document"]["fields"]["t"]["stringValue"].get<std::string>(), texte);
    }
    r = c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"lignes"}],"limit":2})")));
    QVERIFY(!enMorceaux(r));
    QCOMPARE(ClientTest::ids(r), QStringLiteral("l000,l001"));
    c.utiliserProjet(projet);
}

void TestRequetes::groupesDeCollections()
{
    ClientTest& c = *m_client;
    const QString projet = c.projet();
    c.nouveauProjet(QStringLiteral("groupes"));
    Json writes = Json::array();
    // The paths put ventes at the root, directly under a shop and deeper under a client. s10 and
    // s1x begin like s1 to catch a parent compared as a mere text prefix, and autres/x must appear
    // in none of the answers.
    for (const char* chemin :
         {"boutiques/s1/ventes/v1", "boutiques/s2/ventes/v2", "ventes/v3", "boutiques/s1/autres/x",
          "boutiques/s1/clients/c1/ventes/v4", "boutiques/s10/ventes/v5", "boutiques/s1x/ventes/v6"})
        writes.push_back(
            c.ecriture(QString::fromLatin1(chemin),
                       Json::parse(R"({"k":{"integerValue":"1"},"statut":{"stringValue":"brouillon"}})")));
    QCOMPARE(c.commit(writes).code, 200);
    const Json groupe =
        parse(QStringLiteral(R"({"from":[{"collectionId":"ventes","allDescendants":true}]})"));
    ReponseTest r = c.runQuery(groupe);
    QStringList noms;
    // Full names are compared here because the ids alone would not show which parent a document
    // was found under. The order is that of the paths: everything under s1 comes first, then s10,
    // s1x and s2, and the root collection ventes last.
    for (const Json& e : r.json)
        noms.push_back(QString::fromStdString(e["document"]["name"].get<std::string>()));
    const QString racine = QString::fromStdString(c.nom(QString()));
    QCOMPARE(noms, (QStringList{racine + QStringLiteral("boutiques/s1/clients/c1/ventes/v4"),
                                racine + QStringLiteral("boutiques/s1/ventes/v1"),
                                racine + QStringLiteral("boutiques/s10/ventes/v5"),
                                racine + QStringLiteral("boutiques/s1x/ventes/v6"),
                                racine + QStringLiteral("boutiques/s2/ventes/v2"),
                                racine + QStringLiteral("ventes/v3")}));
    // Under one document: its collections at any depth, not those of a sibling whose id starts alike.
    r = c.runQuery(groupe, "boutiques/s1");
    // v4 comes before v1 because the paths are sorted and "clients" precedes "ventes". v5 and v6
    // belong to s10 and s1x and stay out.
    QCOMPARE(ClientTest::ids(r), QStringLiteral("v4,v1"));
    // Without allDescendants: the direct collection only.
    r = c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"ventes"}]})")), "boutiques/s1");
    QCOMPARE(ClientTest::ids(r), QStringLiteral("v1"));
    r = c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"ventes"}]})")));
    QCOMPARE(ClientTest::ids(r), QStringLiteral("v3"));
    c.utiliserProjet(projet);
}

// With articles/a as the parent, the same collection id designates the sub-collection, so the
// answer is z and none of the documents a to g.
void TestRequetes::sousCollection()
{
    auto& c = *m_client;
    const ReponseTest r =
        c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"articles"}]})")), "articles/a");
    QCOMPARE(ClientTest::ids(r), QStringLiteral("z"));
}

void TestRequetes::agregations()
{
    auto& c = *m_client;
    // The second aggregation has no alias, and its result is expected under the name field_2. Its
    // upTo stops the count at 3, although the collection holds seven documents.
    Json corps = parse(QStringLiteral(
        R"({"structuredAggregationQuery":{"structuredQuery":{"from":[{"collectionId":"articles"}]},
        "aggregations":[{"alias":"n","count":{}},{"count":{"upTo":"3"}},{"alias":"somme","sum":{"field":{"fieldPath":"n"}}},
                        {"alias":"moyenne","avg":{"field":{"fieldPath":"n"}}}]}})"));
    ReponseTest r = c.post(":runAggregationQuery", corps);
    QVERIFY2(r.code == 200, r.brut.constData());
    QVERIFY(r.json[0].contains("readTime"));
    const Json& f = r.json[0]["result"]["aggregateFields"];
    QCOMPARE(tx(f["n"]), QStringLiteral(R"({"integerValue":"7"})"));
    QCOMPARE(tx(f["field_2"]), QStringLiteral(R"({"integerValue":"3"})"));
    // The numbers found in n are 1, 2.5, 3 and 3.0. The doubles among them make the sum a double,
    // and only that type is checked here, not the amount.
    QVERIFY(f["somme"].contains("doubleValue")); // 1 + 2.5 + 3 + NaN + 3.0: double
    // count with a filter, and of an empty set.
    corps = parse(QStringLiteral(
        R"({"structuredAggregationQuery":{"structuredQuery":{"from":[{"collectionId":"articles"}],
        "where":{"fieldFilter":{"field":{"fieldPath":"n"},"op":"EQUAL","value":{"integerValue":"3"}}}},
        "aggregations":[{"alias":"n","count":{}}]}})"));
    r = c.post(":runAggregationQuery", corps);
    QCOMPARE(tx(r.json[0]["result"]["aggregateFields"]["n"]), QStringLiteral(R"({"integerValue":"2"})"));
    // The same request body is reused on a collection without documents, with its filter still in
    // place. Over nothing, count gives 0, sum gives the integer 0 and avg gives null, since there
    // is no mean to compute.
    corps["structuredAggregationQuery"]["structuredQuery"]["from"][0]["collectionId"] = "vide";
    corps["structuredAggregationQuery"]["aggregations"] = parse(QStringLiteral(
        R"([{"alias":"n","count":{}},{"alias":"m","avg":{"field":{"fieldPath":"x"}}},{"alias":"s","sum":{"field":{"fieldPath":"x"}}}])"));
    r = c.post(":runAggregationQuery", corps);
    QCOMPARE(tx(r.json[0]["result"]["aggregateFields"]),
             QStringLiteral(R"({"n":{"integerValue":"0"},"m":{"nullValue":null},"s":{"integerValue":"0"}})"));
}

void TestRequetes::listeDeDocuments()
{
    auto& c = *m_client;
    // Seven documents in pages of four give 4 and then 3. The mask leaves only s in the fields of
    // a. The document z of the sub-collection belongs to neither page.
    ReponseTest r = c.get("/articles?pageSize=4&mask.fieldPaths=s");
    QCOMPARE(r.code, 200);
    QCOMPARE(r.json["documents"].size(), size_t(4));
    QCOMPARE(tx(r.json["documents"][0]["fields"]), QStringLiteral(R"({"s":{"stringValue":"b"}})"));
    const QByteArray jeton = QByteArray::fromStdString(r.json["nextPageToken"].get<std::string>());
    r = c.get("/articles?pageSize=4&pageToken=" + jeton);
    QCOMPARE(r.json["documents"].size(), size_t(3));
    // The last page carries no token, and that is how a client knows where to stop.
    QVERIFY(!r.json.contains("nextPageToken"));
}

// Each row is valid JSON that breaks one rule of the query format, paired with a word the error
// message must contain. The fixture has no collection "a", so the refusal comes from the request
// itself and not from stored data.
void TestRequetes::requetesInvalides_data()
{
    QTest::addColumn<QString>("requete");
    QTest::addColumn<QString>("motDuMessage");
    QTest::newRow("sans from") << QStringLiteral(R"({})") << QStringLiteral("from");
    QTest::newRow("opérateur inconnu")
        << QStringLiteral(
               R"({"from":[{"collectionId":"a"}],"where":{"fieldFilter":{"field":{"fieldPath":"n"},"op":"LIKE","value":{"nullValue":null}}}})")
        << QStringLiteral("LIKE");
    QTest::newRow("IN sans tableau")
        << QStringLiteral(
               R"({"from":[{"collectionId":"a"}],"where":{"fieldFilter":{"field":{"fieldPath":"n"},"op":"IN","value":{"integerValue":"1"}}}})")
        << QStringLiteral("tableau");
    QTest::newRow("composite vide")
        << QStringLiteral(
               R"({"from":[{"collectionId":"a"}],"where":{"compositeFilter":{"op":"AND","filters":[]}}})")
        << QStringLiteral("filters");
    // A negative limit is an error, whereas 0 is accepted and returns nothing.
    QTest::newRow("limite négative") << QStringLiteral(R"({"from":[{"collectionId":"a"}],"limit":-1})")
                                     << QStringLiteral("limit");
    // Without orderBy the only sort key is the implicit name, so a cursor may hold one value, and
    // two are too many.
    QTest::newRow("curseur trop long")
        << QStringLiteral(
               R"({"from":[{"collectionId":"a"}],"startAt":{"values":[{"integerValue":"1"},{"integerValue":"1"}]}})")
        << QStringLiteral("curseur");
    QTest::newRow("collection avec /")
        << QStringLiteral(R"({"from":[{"collectionId":"a/b"}]})") << QStringLiteral("/");
    // An unknown member has to be refused. If it were ignored, this misspelt "where" would
    // silently return the whole collection, unfiltered.
    QTest::newRow("membre inconnu") << QStringLiteral(R"({"from":[{"collectionId":"a"}],"wher":{}})")
                                    << QStringLiteral("wher");
}

// The HTTP code, the status name and the message are checked separately, so that a refusal for
// some other reason than the row's own does not pass.
void TestRequetes::requetesInvalides()
{
    QFETCH(QString, requete);
    QFETCH(QString, motDuMessage);
    const ReponseTest r = m_client->runQuery(parse(requete));
    QCOMPARE(r.code, 400);
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
    const QString message = QString::fromStdString(r.json["error"]["message"].get<std::string>());
    QVERIFY2(message.contains(motDuMessage), qPrintable(message));
}

// A stored document the store cannot read (written behind its back) is logged and left out: the
// queries of other accounts still answer, with their documents.
void TestRequetes::documentIllisible()
{
    ClientTest& c = *m_client;
    const QString projet = c.projet();
    c.nouveauProjet(QStringLiteral("illisible"));
    Json writes = Json::array();
    for (const auto& [id, uid] : {std::pair{"a", "A"}, std::pair{"b", "B"}})
        writes.push_back(
            c.ecriture(QStringLiteral("boutiques/") + QLatin1String(id),
                       Json{{"proprietaire_uid", {{"stringValue", uid}}}, {"nom", {{"stringValue", id}}}}));
    QCOMPARE(c.commit(writes).code, 200);
    {
        // The fields are overwritten straight in the SQL table, with JSON cut off inside nom. The
        // start of the text, with its owner A, is still well formed. The three values are bound in
        // the order of the question marks.
        c.baseDocuments()
            ->preparer(QStringLiteral("UPDATE documents SET champs = ? WHERE projet = ? AND chemin = ?"))
            ->lierTout(QStringLiteral(
                           R"({"proprietaire_uid":{"stringValue":"A"},"nom":{"mapValue":{"fields":{"x":)"),
                       c.projet(), QStringLiteral("boutiques/a"))
            .executer();
    }
    const QString boutiquesDe = QStringLiteral(R"({"from":[{"collectionId":"boutiques"}],
        "where":{"fieldFilter":{"field":{"fieldPath":"proprietaire_uid"},"op":"EQUAL","value":{"stringValue":"B"}}}})");
    ReponseTest r = c.runQuery(parse(boutiquesDe));
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(ClientTest::ids(r), QStringLiteral("b"));
    const QRegularExpression avertissement(
        QStringLiteral("Document illisible, laissé hors de la réponse : .*boutiques/a"));
    // This has to be set before the query that logs the warning. QtTest also fails the test if the
    // message never arrives, so the line checks the logging as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, avertissement);
    r = c.runQuery(parse(QStringLiteral(R"({"from":[{"collectionId":"boutiques","allDescendants":true}],
        "orderBy":[{"field":{"fieldPath":"nom"}}]})")));
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(ClientTest::ids(r), QStringLiteral("b"));
    c.utiliserProjet(projet);
}

// The tests need an event loop but no graphical session. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRequetes)
#include "test_requetes.moc"
