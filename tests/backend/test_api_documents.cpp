/*
 * Exercises the document API over real HTTP, from single reads and writes to commits, batch reads
 * and error answers. One client, hence one server, serves the whole run, and init() gives it a new
 * project before each test or data row, so tests share the server but not their documents. A
 * typical test writes a starting document, sends the request under test, checks the answer and
 * reads back what the store holds, above all after a refusal, where nothing may have changed. The
 * change feed is observed from inside the server, through executer().
 */
#include <memory>

#include <QRegularExpression>
#include <QTest>

#include "backend/serveur_embarque.h"
#include "client_test.h"
#include "platform/values/horodatage.h"

// GET / PATCH / POST / DELETE / :commit over HTTP, their preconditions, transforms, atomicity, the
// error bodies and the refusal of bad input.
class TestApiDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void lectureAvecMasqueEtAbsent();
    void patchSansMasqueRemplace();
    void patchAvecMasqueImbrique();
    void preconditions_data();
    void preconditions();
    void creationParPost();
    void suppressionAvecPrecondition();
    void horodatagesMicrosecondesEtChangeantAChaqueEcriture();
    void transformations();
    void incrementSatureEtTypes();
    void incrementDecimalExact_data();
    void incrementDecimalExact();
    void commitAtomique_data();
    void commitAtomique();
    void entreesInvalides_data();
    void entreesInvalides();
    void fluxDeModifications();
    void lectureParLotTrouveEtManquant();
    void adresseInconnue();

private:
    std::unique_ptr<ClientTest> m_client;
};

namespace
{

// Throws on malformed text, so it serves for the well-formed literals of these tests; a body meant
// to be malformed is sent as raw bytes through envoyer().
Json parse(const char* texte)
{
    return Json::parse(texte);
}

// Json converts to almost anything, which confuses QCOMPARE: compare texts.
QString tx(const Json& j)
{
    // The text keeps types apart, such as "1" from 1 and 3 from 3.0. Json is an ordered_json,
    // which dumps members in insertion order, so an expected literal must list its members in the
    // order the server sends them.
    return QString::fromStdString(j.dump());
}

} // namespace

void TestApiDocuments::initTestCase()
{
    m_client = std::make_unique<ClientTest>();
}

void TestApiDocuments::init()
{
    QString indice = QString::fromLatin1(QTest::currentTestFunction());
    // currentDataTag() is null in a test without rows. Otherwise the tag's hash tells the rows
    // apart; it is made of digits only, whereas the tags contain spaces, colons and accents.
    if (QTest::currentDataTag())
        indice += QLatin1Char('-') + QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())));
    m_client->nouveauProjet(indice);
}

void TestApiDocuments::lectureAvecMasqueEtAbsent()
{
    auto& c = *m_client;
    // PATCH creates the document when it is missing and no precondition is given, which is why
    // createTime and updateTime are equal further down. An integer travels as a JSON string, a
    // real as a number.
    ReponseTest r = c.patch("/produits/p1", parse(R"({"fields":{"label":{"stringValue":"Café moulu"},
        "priceCts":{"integerValue":"1290"},"vatRate":{"doubleValue":5.5},"active":{"booleanValue":true}}})"));
    QCOMPARE(r.code, 200);
    QCOMPARE(QString::fromStdString(r.json["name"].get<std::string>()),
             QString::fromStdString(c.nom(QStringLiteral("produits/p1"))));
    QCOMPARE(tx(r.json["fields"]["priceCts"]), QStringLiteral(R"({"integerValue":"1290"})"));
    QCOMPARE(tx(r.json["createTime"]), tx(r.json["updateTime"]));

    r = c.get("/produits/p1?mask.fieldPaths=label&mask.fieldPaths=vatRate");
    QCOMPARE(r.code, 200);
    QCOMPARE(tx(r.json["fields"]),
             QStringLiteral(R"({"label":{"stringValue":"Café moulu"},"vatRate":{"doubleValue":5.5}})"));

    r = c.get("/produits/absent");
    QCOMPARE(r.code, 404);
    QCOMPARE(r.statut(), QStringLiteral("NOT_FOUND"));
    QCOMPARE(r.json["error"]["code"].get<int>(), 404);
    QVERIFY(QString::fromStdString(r.json["error"]["message"].get<std::string>())
                .contains(QStringLiteral("produits/absent")));

    // A document with no fields has no "fields" member.
    r = c.patch("/vides/v", Json::object());
    QCOMPARE(r.code, 200);
    QVERIFY(!r.json.contains("fields"));
}

void TestApiDocuments::patchSansMasqueRemplace()
{
    auto& c = *m_client;
    c.patch("/d/x", parse(R"({"fields":{"a":{"integerValue":"1"},"b":{"integerValue":"2"}}})"));
    // Without updateMask the body is the whole new document, so a and b disappear and only c is
    // left.
    ReponseTest r = c.patch("/d/x", parse(R"({"fields":{"c":{"integerValue":"3"}}})"));
    QCOMPARE(tx(r.json["fields"]), QStringLiteral(R"({"c":{"integerValue":"3"}})"));
}

void TestApiDocuments::patchAvecMasqueImbrique()
{
    auto& c = *m_client;
    c.patch("/d/x", parse(R"({"fields":{"garde":{"stringValue":"oui"},"promo":{"booleanValue":true},
        "stock":{"mapValue":{"fields":{"lot-42":{"integerValue":"5"},"autre":{"integerValue":"1"}}}}}})"));
    // Nested path with a back-quoted segment; "promo" in the mask but absent from the body: deleted;
    // "ignore" in the body but outside the mask: not written.
    ReponseTest r = c.patch(
        "/d/x?updateMask.fieldPaths=stock.%60lot-42%60&updateMask.fieldPaths=promo&updateMask.fieldPaths=n.k",
        parse(R"({"fields":{"stock":{"mapValue":{"fields":{"lot-42":{"integerValue":"7"}}}},
                 "ignore":{"integerValue":"9"},"n":{"mapValue":{"fields":{"k":{"nullValue":null}}}}}})"));
    QCOMPARE(r.code, 200);
    // lot-42 goes from 5 to 7 while its neighbour autre keeps its 1, since the mask reaches inside
    // the map; garde is outside the mask and stays. n.k is in both mask and body, so it is stored
    // as an explicit null, and the map n is created to hold it.
    QCOMPARE(
        tx(r.json["fields"]),
        QStringLiteral(
            R"({"garde":{"stringValue":"oui"},"stock":{"mapValue":{"fields":{"lot-42":{"integerValue":"7"},"autre":{"integerValue":"1"}}}},"n":{"mapValue":{"fields":{"k":{"nullValue":null}}}}})"));
}

void TestApiDocuments::preconditions_data()
{
    // An empty statut marks a row that must succeed. ACTUEL and ACTUEL_NS are placeholders that
    // the test replaces with the document's real updateTime and with the same instant one
    // nanosecond later.
    QTest::addColumn<bool>("existant");
    QTest::addColumn<QByteArray>("parametres");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("statut");
    QTest::newRow("exists:true sur absent")
        << false << QByteArray("currentDocument.exists=true") << 404 << QStringLiteral("NOT_FOUND");
    QTest::newRow("exists:true sur existant")
        << true << QByteArray("currentDocument.exists=true") << 200 << QString();
    QTest::newRow("exists:false sur existant")
        << true << QByteArray("currentDocument.exists=false") << 409 << QStringLiteral("ALREADY_EXISTS");
    QTest::newRow("exists:false sur absent")
        << false << QByteArray("currentDocument.exists=false") << 200 << QString();
    QTest::newRow("updateTime périmé")
        << true << QByteArray("currentDocument.updateTime=2020-01-01T00:00:00.000001Z") << 400
        << QStringLiteral("FAILED_PRECONDITION");
    QTest::newRow("updateTime exact")
        << true << QByteArray("currentDocument.updateTime=ACTUEL") << 200 << QString();
    QTest::newRow("updateTime à la nanoseconde près")
        << true << QByteArray("currentDocument.updateTime=ACTUEL_NS") << 400
        << QStringLiteral("FAILED_PRECONDITION");
}

void TestApiDocuments::preconditions()
{
    QFETCH(bool, existant);
    QFETCH(QByteArray, parametres);
    QFETCH(int, code);
    QFETCH(QString, statut);
    auto& c = *m_client;
    if (existant) {
        ReponseTest r = c.patch("/d/x", parse(R"({"fields":{"v":{"integerValue":"1"}}})"));
        const QByteArray date = QByteArray::fromStdString(r.json["updateTime"].get<std::string>());
        const Horodatage h = Horodatage::depuisRfc3339(QString::fromLatin1(date));
        // ACTUEL_NS has to be replaced before ACTUEL, which is its prefix; the other way round, a
        // date followed by _NS would be left. Server times are whole microseconds, so the
        // nanosecond part ends in 000 and adding 1 cannot overflow the second.
        parametres.replace("ACTUEL_NS",
                           Horodatage(h.secondes(), h.nanosecondes() + 1).versRfc3339().toLatin1());
        parametres.replace("ACTUEL", date);
    }
    ReponseTest r = c.envoyer("PATCH", "/d/x?" + parametres, R"({"fields":{"v":{"integerValue":"2"}}})");
    QVERIFY2(r.code == code, r.brut.constData());
    QCOMPARE(r.statut(), statut);
    ReponseTest apres = c.get("/d/x");
    // On success v is 2, whether the PATCH changed the document or created it. After a refusal the
    // old 1 must still be there, or the document must still be missing.
    if (statut.isEmpty()) {
        QCOMPARE(tx(apres.json["fields"]["v"]["integerValue"]), QStringLiteral("\"2\""));
        return;
    }
    QCOMPARE(r.json["error"]["code"].get<int>(), code);
    // The store is untouched.
    QCOMPARE(apres.code, existant ? 200 : 404);
    if (existant)
        QCOMPARE(tx(apres.json["fields"]["v"]["integerValue"]), QStringLiteral("\"1\""));
}

void TestApiDocuments::creationParPost()
{
    auto& c = *m_client;
    ReponseTest r =
        c.post("/boutiques/s1/ventes", parse(R"({"fields":{"totalCts":{"integerValue":"4580"}}})"));
    QCOMPARE(r.code, 200);
    // Without documentId the server picks the id, so it has to be cut out of the returned name:
    // the part after the last slash, 20 letters and digits.
    const QString nom = QString::fromStdString(r.json["name"].get<std::string>());
    const QString id = nom.mid(nom.lastIndexOf(QLatin1Char('/')) + 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$")).match(id).hasMatch(), qPrintable(id));
    QVERIFY(nom.startsWith(QString::fromStdString(c.nom(QStringLiteral("boutiques/s1/ventes/")))));
    QCOMPARE(c.get("/boutiques/s1/ventes/" + id.toUtf8()).code, 200);

    r = c.post("/boutiques/s1/ventes?documentId=2025-000123",
               parse(R"({"fields":{"a":{"integerValue":"1"}}})"));
    QCOMPARE(r.code, 200);
    QVERIFY(QString::fromStdString(r.json["name"].get<std::string>())
                .endsWith(QStringLiteral("/ventes/2025-000123")));
    // The same id again must be refused instead of overwriting the document: a stays at 1 and does
    // not become 2.
    r = c.post("/boutiques/s1/ventes?documentId=2025-000123",
               parse(R"({"fields":{"a":{"integerValue":"2"}}})"));
    QCOMPARE(r.code, 409);
    QCOMPARE(r.statut(), QStringLiteral("ALREADY_EXISTS"));
    QCOMPARE(tx(c.get("/boutiques/s1/ventes/2025-000123").json["fields"]["a"]["integerValue"]),
             QStringLiteral("\"1\""));
}

void TestApiDocuments::suppressionAvecPrecondition()
{
    auto& c = *m_client;
    ReponseTest r = c.patch("/d/x", parse(R"({"fields":{"v":{"integerValue":"1"}}})"));
    r = c.supprimer("/d/x?currentDocument.exists=true");
    QCOMPARE(r.code, 200);
    QCOMPARE(r.brut, QByteArray("{}"));
    QCOMPARE(c.get("/d/x").code, 404);
    // The document is gone by now, so the same request that has just succeeded fails on its
    // precondition.
    r = c.supprimer("/d/x?currentDocument.exists=true");
    QCOMPARE(r.statut(), QStringLiteral("NOT_FOUND"));
    QCOMPARE(c.supprimer("/d/x").code, 200); // deleting a missing document is not an error
}

void TestApiDocuments::horodatagesMicrosecondesEtChangeantAChaqueEcriture()
{
    auto& c = *m_client;
    ReponseTest r1 = c.patch("/d/x", parse(R"({"fields":{"v":{"integerValue":"1"}}})"));
    ReponseTest r2 = c.patch("/d/x", parse(R"({"fields":{"v":{"integerValue":"1"}}})"));
    const Horodatage c1 =
        Horodatage::depuisRfc3339(QString::fromStdString(r1.json["createTime"].get<std::string>()));
    const Horodatage u1 =
        Horodatage::depuisRfc3339(QString::fromStdString(r1.json["updateTime"].get<std::string>()));
    const Horodatage c2 =
        Horodatage::depuisRfc3339(QString::fromStdString(r2.json["createTime"].get<std::string>()));
    const Horodatage u2 =
        Horodatage::depuisRfc3339(QString::fromStdString(r2.json["updateTime"].get<std::string>()));
    // The second write must keep the creation time, although it replaces all the fields.
    QCOMPARE(c1, c2);
    QVERIFY(u2 > u1); // even an identical write changes updateTime
    // The time is a whole number of microseconds, with nothing left below 1000 ns. With that
    // resolution, the strict comparison above means that even two writes in the same microsecond
    // must get different times.
    QCOMPARE(u2.nanosecondes() % 1000, 0);
    QCOMPARE(u2, u2.tronqueMicrosecondes());
    // Stored and given back to the microsecond.
    ReponseTest r = c.get("/d/x");
    QCOMPARE(Horodatage::depuisRfc3339(QString::fromStdString(r.json["updateTime"].get<std::string>())), u2);
    // A timestamp value keeps its microseconds.
    c.patch("/d/y", parse(R"({"fields":{"t":{"timestampValue":"2014-10-02T15:01:23.045123Z"}}})"));
    QCOMPARE(tx(c.get("/d/y").json["fields"]["t"]["timestampValue"]),
             QStringLiteral("\"2014-10-02T15:01:23.045123Z\""));
}

void TestApiDocuments::transformations()
{
    auto& c = *m_client;
    c.patch("/produits/p123", parse(R"({"fields":{"stockQty":{"integerValue":"20"},
        "tags":{"arrayValue":{"values":[{"stringValue":"neuf"}]}},
        "holds":{"arrayValue":{"values":[{"stringValue":"cart-9"},{"integerValue":"3"},{"stringValue":"cart-9"}]}},
        "maxSeen":{"integerValue":"5"},"minSeen":{"doubleValue":2.5}}})"));
    Json w = c.ecriture(QStringLiteral("produits/p123"), Json::object());
    // An empty list of paths means that the write sets no field itself and leaves the work to the
    // transforms. With no updateMask at all, the empty body would replace the document and the
    // transforms would start from nothing.
    w["updateMask"] = parse(R"({"fieldPaths":[]})");
    w["currentDocument"] = parse(R"({"exists":true})");
    // Expected results: 20 − 2 = 18; vendu is added once although listed twice, and neuf is
    // already there; both cart-9 go, and so does the integer 3, which equals 3.0; the maximum of 5
    // and 7 is 7; the minimum of 2.5 and 1 is the integer 1.
    w["updateTransforms"] = parse(R"([
        {"fieldPath":"stockQty","increment":{"integerValue":"-2"}},
        {"fieldPath":"tags","appendMissingElements":{"values":[{"stringValue":"vendu"},{"stringValue":"neuf"},{"stringValue":"vendu"}]}},
        {"fieldPath":"holds","removeAllFromArray":{"values":[{"stringValue":"cart-9"},{"doubleValue":3.0}]}},
        {"fieldPath":"maxSeen","maximum":{"integerValue":"7"}},
        {"fieldPath":"minSeen","minimum":{"integerValue":"1"}},
        {"fieldPath":"modifie","setToServerValue":"REQUEST_TIME"}])");
    // This other form of write names its document directly, with no fields to set. compteurs/z
    // does not exist yet, so the increment creates it with seq at 1.
    Json compteur = parse(
        R"({"transform":{"document":"","fieldTransforms":[{"fieldPath":"seq","increment":{"integerValue":"1"}}]}})");
    compteur["transform"]["document"] = c.nom(QStringLiteral("compteurs/z"));
    ReponseTest r = c.commit(Json::array({w, compteur}));
    QVERIFY2(r.code == 200, r.brut.constData());
    const Json& res = r.json["writeResults"];
    QCOMPARE(res.size(), size_t(2));
    const Json& tr = res[0]["transformResults"];
    // Results come in the order of the transforms. The two array transforms report null in place
    // of the new array, so their effect is checked by the GET below.
    QCOMPARE(tx(tr[0]), QStringLiteral(R"({"integerValue":"18"})"));
    QCOMPARE(tx(tr[1]), QStringLiteral(R"({"nullValue":null})"));
    QCOMPARE(tx(tr[2]), QStringLiteral(R"({"nullValue":null})"));
    QCOMPARE(tx(tr[3]), QStringLiteral(R"({"integerValue":"7"})"));
    QCOMPARE(tx(tr[4]), QStringLiteral(R"({"integerValue":"1"})"));
    // REQUEST_TIME: the commit's time, to the millisecond.
    const Horodatage commit =
        Horodatage::depuisRfc3339(QString::fromStdString(r.json["commitTime"].get<std::string>()));
    const Horodatage heure =
        Horodatage::depuisRfc3339(QString::fromStdString(tr[5]["timestampValue"].get<std::string>()));
    QCOMPARE(heure, Horodatage::depuisMillisecondes(commit.millisecondes()));
    QCOMPARE(tx(res[0]["updateTime"]), tx(r.json["commitTime"]));
    QCOMPARE(tx(res[1]["transformResults"][0]), QStringLiteral(R"({"integerValue":"1"})"));

    // Copied rather than bound by reference, because the answer is a temporary that is destroyed
    // at the end of this statement.
    const Json f = c.get("/produits/p123").json["fields"];
    QCOMPARE(tx(f["stockQty"]), QStringLiteral(R"({"integerValue":"18"})"));
    QCOMPARE(tx(f["tags"]),
             QStringLiteral(R"({"arrayValue":{"values":[{"stringValue":"neuf"},{"stringValue":"vendu"}]}})"));
    // An emptied array remains as a field and is sent without a values member.
    QCOMPARE(tx(f["holds"]), QStringLiteral(R"({"arrayValue":{}})"));
    QCOMPARE(tx(f["maxSeen"]), QStringLiteral(R"({"integerValue":"7"})"));
    QCOMPARE(tx(f["minSeen"]), QStringLiteral(R"({"integerValue":"1"})"));
    QCOMPARE(tx(c.get("/compteurs/z").json["fields"]["seq"]), QStringLiteral(R"({"integerValue":"1"})"));
}

void TestApiDocuments::incrementSatureEtTypes()
{
    auto& c = *m_client;
    c.patch("/d/x",
            parse(R"({"fields":{"grand":{"integerValue":"9223372036854775800"},"reel":{"integerValue":"2"},
        "texte":{"stringValue":"a"},"egal":{"integerValue":"3"}}})"));
    Json w = c.ecriture(QStringLiteral("d/x"), Json::object());
    // A mask object without fieldPaths counts as an empty mask: the write sets nothing, and the
    // stored values remain for the transforms to work on.
    w["updateMask"] = Json::object();
    // 9223372036854775800 + 100 is beyond the largest 64-bit integer, so the sum stops at
    // 9223372036854775807 instead of wrapping round. An integer plus a real gives a real, 2 + 0.5
    // = 2.5. The text in texte counts as no number, so the result is the operand 4, and a maximum
    // on a missing field likewise gives its operand.
    w["updateTransforms"] = parse(R"([
        {"fieldPath":"grand","increment":{"integerValue":"100"}},
        {"fieldPath":"reel","increment":{"doubleValue":0.5}},
        {"fieldPath":"texte","increment":{"integerValue":"4"}},
        {"fieldPath":"absent","maximum":{"doubleValue":1.5}},
        {"fieldPath":"egal","maximum":{"doubleValue":3.0}}])");
    ReponseTest r = c.commit(Json::array({w}));
    QVERIFY2(r.code == 200, r.brut.constData());
    const Json& tr = r.json["writeResults"][0]["transformResults"];
    QCOMPARE(tx(tr[0]), QStringLiteral(R"({"integerValue":"9223372036854775807"})"));
    QCOMPARE(tx(tr[1]), QStringLiteral(R"({"doubleValue":2.5})"));
    QCOMPARE(tx(tr[2]), QStringLiteral(R"({"integerValue":"4"})"));
    QCOMPARE(tx(tr[3]), QStringLiteral(R"({"doubleValue":1.5})"));
    QCOMPARE(tx(tr[4]), QStringLiteral(R"({"integerValue":"3"})")); // equivalent: unchanged
}

// Sums are expected to be exact in decimal and rounded to a real only at the end. For the large
// integer, 9007199254740993.5 rounds to 9007199254740994; starting from its nearest real,
// 9007199254740992, the sum would have stayed at 9007199254740992.
void TestApiDocuments::incrementDecimalExact_data()
{
    // The operands are typed values in JSON text; an empty courant means that the field is
    // missing.
    QTest::addColumn<QString>("courant");
    QTest::addColumn<QString>("operande");
    QTest::addColumn<QString>("attendu");
    // Plain binary addition would give 0.30000000000000004.
    QTest::newRow("0.1 + 0.2") << QStringLiteral(R"({"doubleValue":0.1})")
                               << QStringLiteral(R"({"doubleValue":0.2})")
                               << QStringLiteral(R"({"doubleValue":0.3})");
    QTest::newRow("1234.56 - 0.06") << QStringLiteral(R"({"doubleValue":1234.56})")
                                    << QStringLiteral(R"({"doubleValue":-0.06})")
                                    << QStringLiteral(R"({"doubleValue":1234.5})");
    // In binary, 0.7 − 1 gives −0.30000000000000004. An integer operand added to a real also goes
    // through the decimal sum, and the result is a real.
    QTest::newRow("réel moins entier")
        << QStringLiteral(R"({"doubleValue":0.7})") << QStringLiteral(R"({"integerValue":"-1"})")
        << QStringLiteral(R"({"doubleValue":-0.3})");
    // 2^53 + 1 is not a real: its exact digits are added, not its nearest real.
    QTest::newRow("grand entier plus réel") << QStringLiteral(R"({"integerValue":"9007199254740993"})")
                                            << QStringLiteral(R"({"doubleValue":0.5})")
                                            << QStringLiteral(R"({"doubleValue":9007199254740994.0})");
    // Opposite reals must cancel to 0.0, still a doubleValue, with no residue and no minus sign.
    QTest::newRow("somme nulle") << QStringLiteral(R"({"doubleValue":0.3})")
                                 << QStringLiteral(R"({"doubleValue":-0.3})")
                                 << QStringLiteral(R"({"doubleValue":0.0})");
    // The operands are 600 orders of magnitude apart, far more digits than a real can hold, so the
    // sum rounds back to 1e300.
    QTest::newRow("ordres éloignés") << QStringLiteral(R"({"doubleValue":1e300})")
                                     << QStringLiteral(R"({"doubleValue":1e-300})")
                                     << QStringLiteral(R"({"doubleValue":1e300})");
    QTest::newRow("champ absent") << QString() << QStringLiteral(R"({"doubleValue":0.1})")
                                  << QStringLiteral(R"({"doubleValue":0.1})");
}

void TestApiDocuments::incrementDecimalExact()
{
    QFETCH(QString, courant);
    QFETCH(QString, operande);
    QFETCH(QString, attendu);
    auto& c = *m_client;
    Json champs = Json::object();
    // With no current value the document is created without fields, and the increment then sets n
    // to its operand.
    if (!courant.isEmpty())
        champs["n"] = Json::parse(courant.toStdString());
    c.patch("/d/decimal", Json{{"fields", champs}});
    Json w = c.ecriture(QStringLiteral("d/decimal"), Json::object());
    w["updateMask"] = Json::object();
    w["updateTransforms"] =
        Json::array({{{"fieldPath", "n"}, {"increment", Json::parse(operande.toStdString())}}});
    ReponseTest r = c.commit(Json::array({w}));
    QVERIFY2(r.code == 200, r.brut.constData());
    // The expected text is parsed and dumped again so that both sides use the same number format;
    // 1e300, for instance, is dumped as 1e+300.
    const QString voulu = tx(Json::parse(attendu.toStdString()));
    QCOMPARE(tx(r.json["writeResults"][0]["transformResults"][0]), voulu);
    QCOMPARE(tx(c.get("/d/decimal").json["fields"]["n"]), voulu);
}

void TestApiDocuments::commitAtomique_data()
{
    // This is the write that must make the whole commit fail. EXISTANT and ABSENT stand for the
    // full names of two documents, which depend on the test's project and are filled in by the
    // test.
    QTest::addColumn<QString>("secondeEcriture");
    QTest::addColumn<QString>("statut");
    QTest::newRow("précondition exists:false")
        << QStringLiteral(R"({"update":{"name":"EXISTANT","fields":{}},"currentDocument":{"exists":false}})")
        << QStringLiteral("ALREADY_EXISTS");
    QTest::newRow("précondition exists:true")
        << QStringLiteral(R"({"update":{"name":"ABSENT","fields":{}},"currentDocument":{"exists":true}})")
        << QStringLiteral("NOT_FOUND");
    QTest::newRow("updateTime périmé")
        << QStringLiteral(R"({"delete":"EXISTANT","currentDocument":{"updateTime":"2001-01-01T00:00:00Z"}})")
        << QStringLiteral("FAILED_PRECONDITION");
    QTest::newRow("valeur de type inconnu")
        << QStringLiteral(R"({"update":{"name":"ABSENT","fields":{"x":{"fooValue":1}}}})")
        << QStringLiteral("INVALID_ARGUMENT");
    QTest::newRow("increment non numérique")
        << QStringLiteral(
               R"({"transform":{"document":"ABSENT","fieldTransforms":[{"fieldPath":"n","increment":{"stringValue":"1"}}]}})")
        << QStringLiteral("INVALID_ARGUMENT");
    QTest::newRow("autre projet") << QStringLiteral(
                                         R"({"delete":"projects/autre/databases/(default)/documents/d/x"})")
                                  << QStringLiteral("INVALID_ARGUMENT");
}

void TestApiDocuments::commitAtomique()
{
    QFETCH(QString, secondeEcriture);
    QFETCH(QString, statut);
    auto& c = *m_client;
    c.patch("/d/existant", parse(R"({"fields":{"v":{"integerValue":"1"}}})"));
    secondeEcriture.replace(QStringLiteral("EXISTANT"),
                            QString::fromStdString(c.nom(QStringLiteral("d/existant"))));
    secondeEcriture.replace(QStringLiteral("ABSENT"),
                            QString::fromStdString(c.nom(QStringLiteral("d/absent"))));
    // Two good writes come before the faulty one: a creation and a change from 1 to 2. Were the
    // commit applied write by write, d/premier would exist and d/existant would hold 2 when the
    // third failed.
    Json premiere = c.ecriture(QStringLiteral("d/premier"), parse(R"({"v":{"integerValue":"1"}})"));
    Json modif = c.ecriture(QStringLiteral("d/existant"), parse(R"({"v":{"integerValue":"2"}})"));
    ReponseTest r = c.commit(Json::array({premiere, modif, Json::parse(secondeEcriture.toStdString())}));
    QCOMPARE(r.statut(), statut);
    QCOMPARE(c.get("/d/premier").code, 404);
    QCOMPARE(tx(c.get("/d/existant").json["fields"]["v"]["integerValue"]), QStringLiteral("\"1\""));
    QCOMPARE(c.get("/d/absent").code, 404);
}

void TestApiDocuments::entreesInvalides_data()
{
    // Each row must give 400 INVALID_ARGUMENT with motDuMessage somewhere in the message, so that
    // the answer points at the cause. NOM stands for the documents root and LONG for a large body,
    // both filled in by the test.
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QByteArray>("suffixe");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QString>("motDuMessage");
    QTest::newRow("JSON malformé") << QByteArray("PATCH") << QByteArray("/d/x")
                                   << QByteArray(R"({"fields":{)") << QStringLiteral("JSON");
    QTest::newRow("type de valeur inconnu")
        << QByteArray("PATCH") << QByteArray("/d/x") << QByteArray(R"({"fields":{"a":{"fooValue":"1"}}})")
        << QStringLiteral("fields");
    QTest::newRow("entier illisible")
        << QByteArray("PATCH") << QByteArray("/d/x")
        << QByteArray(R"({"fields":{"a":{"integerValue":"douze"}}})") << QStringLiteral("fields");
    QTest::newRow("segment vide") << QByteArray("PATCH") << QByteArray("/d//x/y") << QByteArray("{}")
                                  << QStringLiteral("vide");
    // A name inside a commit body is not part of the URL, so its empty and .. segments have to be
    // checked separately from those of the address.
    QTest::newRow("segment .. dans un nom")
        << QByteArray("POST") << QByteArray(":commit") << QByteArray(R"({"writes":[{"delete":"NOM/d/.."}]})")
        << QStringLiteral("..");
    QTest::newRow("segment vide dans un nom")
        << QByteArray("POST") << QByteArray(":commit")
        << QByteArray(R"({"writes":[{"delete":"NOM/d//x/y"}]})") << QStringLiteral("vide");
    // %2F decodes to a slash, which would turn one id into two path segments.
    QTest::newRow("id avec /") << QByteArray("POST") << QByteArray("/d?documentId=a%2Fb") << QByteArray("{}")
                               << QStringLiteral("/");
    QTest::newRow("id avec / encodé dans le chemin")
        << QByteArray("PATCH") << QByteArray("/d/a%2Fb") << QByteArray("{}") << QStringLiteral("/");
    // A document path has an even number of segments, collection then id; /d alone names a
    // collection and cannot be written.
    QTest::newRow("chemin de collection")
        << QByteArray("PATCH") << QByteArray("/d") << QByteArray("{}") << QStringLiteral("d");
    // The empty writes list is not the problem here: the extra member alone gets the request
    // refused, and the message must name it.
    QTest::newRow("membre inconnu") << QByteArray("POST") << QByteArray(":commit")
                                    << QByteArray(R"({"writes":[],"bidule":1})") << QStringLiteral("bidule");
    QTest::newRow("chemin de champ vide dans un masque")
        << QByteArray("PATCH") << QByteArray("/d/x?updateMask.fieldPaths=a..b") << QByteArray("{}")
        << QStringLiteral("a..b");
    QTest::newRow("tableau dans un tableau")
        << QByteArray("PATCH") << QByteArray("/d/x")
        << QByteArray(R"({"fields":{"a":{"arrayValue":{"values":[{"arrayValue":{}}]}}}})")
        << QStringLiteral("tableau");
    QTest::newRow("champ réservé") << QByteArray("PATCH") << QByteArray("/d/x")
                                   << QByteArray(R"({"fields":{"__x__":{"nullValue":null}}})")
                                   << QStringLiteral("__x__");
    QTest::newRow("corps trop long") << QByteArray("PATCH") << QByteArray("/d/x") << QByteArray("LONG")
                                     << QStringLiteral("taille");
    QTest::newRow("commit sans nom") << QByteArray("POST") << QByteArray(":commit")
                                     << QByteArray(R"({"writes":[{"update":{"fields":{}}}]})")
                                     << QStringLiteral("name");
    QTest::newRow("horodatage illisible")
        << QByteArray("DELETE") << QByteArray("/d/x?currentDocument.updateTime=hier") << QByteArray()
        << QStringLiteral("hier");
}

void TestApiDocuments::entreesInvalides()
{
    QFETCH(QByteArray, methode);
    QFETCH(QByteArray, suffixe);
    QFETCH(QByteArray, corps);
    QFETCH(QString, motDuMessage);
    auto& c = *m_client;
    // d/x is the witness: it must come out of each bad request with v still at 1, and the query at
    // the end must find no other document in d.
    c.patch("/d/x", parse(R"({"fields":{"v":{"integerValue":"1"}}})"));
    // The full name of x is the documents root followed by /x. Dropping these two characters
    // leaves the root, so NOM/d/.. becomes a complete document name.
    corps.replace("NOM", QByteArray::fromStdString(
                             c.nom(QStringLiteral("x")).substr(0, c.nom(QStringLiteral("x")).size() - 2)));
    // The text of 11 MiB is built here, the row holding only the marker. An oversized body must
    // get the same 400 and error format as the other rows.
    if (corps == "LONG")
        corps = R"({"fields":{"a":{"stringValue":")" + QByteArray(11 * 1024 * 1024, 'a') + R"("}}})";
    ReponseTest r = c.envoyer(methode, suffixe, corps);
    QCOMPARE(r.code, 400);
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
    const QString message = QString::fromStdString(r.json["error"]["message"].get<std::string>());
    QVERIFY2(message.contains(motDuMessage), qPrintable(message));
    // The store is untouched.
    ReponseTest x = c.get("/d/x");
    QCOMPARE(tx(x.json["fields"]), QStringLiteral(R"({"v":{"integerValue":"1"}})"));
    ReponseTest tous = c.runQuery(parse(R"({"from":[{"collectionId":"d"}]})"));
    QCOMPARE(ClientTest::ids(tous), QStringLiteral("x"));
}

void TestApiDocuments::fluxDeModifications()
{
    auto& c = *m_client;
    c.patch("/d/a", parse(R"({"fields":{"v":{"integerValue":"1"}}})"));
    QList<ValidationPubliee> recues;
    int abonnement = 0;
    // The lambda sets abonnement and registers a callback that keeps a reference to recues. The
    // test therefore relies on executer() returning only once the lambda has run, and recues must
    // outlive the subscription.
    c.serveur().executer([&](ServeurBackend& s) {
        abonnement =
            s.magasin().flux().abonner([&recues](const ValidationPubliee& v) { recues.push_back(v); });
    });
    Json w1 = c.ecriture(QStringLiteral("d/a"), parse(R"({"v":{"integerValue":"2"}})"));
    Json w2 = c.ecriture(QStringLiteral("d/b"), parse(R"({"v":{"integerValue":"3"}})"));
    Json w3 = Json::object();
    w3["delete"] = c.nom(QStringLiteral("d/absent"));
    ReponseTest r = c.commit(Json::array({w1, w2, w3}));
    QCOMPARE(r.code, 200);
    // A refused commit publishes nothing.
    Json refuse = c.ecriture(QStringLiteral("d/a"), Json::object());
    refuse["currentDocument"] = parse(R"({"exists":false})");
    QCOMPARE(c.commit(Json::array({refuse})).statut(), QStringLiteral("ALREADY_EXISTS"));
    c.supprimer("/d/b");
    // Unsubscribing before the last PATCH checks that d/c is no longer delivered: recues holds
    // only the three-write commit and the deletion of d/b.
    c.serveur().executer([&](ServeurBackend& s) { s.magasin().flux().desabonner(abonnement); });
    c.patch("/d/c", Json::object());

    QCOMPARE(recues.size(), 2);
    const ValidationPubliee& v = recues[0];
    QCOMPARE(v.projet, c.projet());
    QCOMPARE(v.date.versRfc3339(), QString::fromStdString(r.json["commitTime"].get<std::string>()));
    QCOMPARE(v.modifications.size(), 2); // the delete of a missing document changed nothing
    QCOMPARE(v.modifications[0].chemin, QStringLiteral("d/a"));
    // A change carries both states, 1 before and 2 after. A creation has no avant and a deletion
    // no apres, as d/b shows when it is created and then deleted.
    QCOMPARE(v.modifications[0].avant->champs.valeur(QStringLiteral("v")), Valeur(1));
    QCOMPARE(v.modifications[0].apres->champs.valeur(QStringLiteral("v")), Valeur(2));
    QVERIFY(!v.modifications[1].avant);
    QCOMPARE(v.modifications[1].apres->chemin, QStringLiteral("d/b"));
    QCOMPARE(recues[1].modifications.size(), 1);
    QVERIFY(recues[1].modifications[0].avant);
    QVERIFY(!recues[1].modifications[0].apres);
}

void TestApiDocuments::lectureParLotTrouveEtManquant()
{
    auto& c = *m_client;
    c.patch(
        "/produits/p1",
        parse(
            R"({"fields":{"label":{"stringValue":"L"},"stockQty":{"integerValue":"4"},"x":{"nullValue":null}}})"));
    // p1 is asked for twice but answered once, hence two entries for three names. The field x is
    // stored but outside the mask, so it must not appear in the answer.
    Json corps = Json::object();
    corps["documents"] =
        Json::array({c.nom(QStringLiteral("produits/p1")), c.nom(QStringLiteral("produits/zz")),
                     c.nom(QStringLiteral("produits/p1"))});
    corps["mask"] = parse(R"({"fieldPaths":["label","stockQty"]})");
    ReponseTest r = c.post(":batchGet", corps);
    QCOMPARE(r.code, 200);
    QVERIFY(r.json.is_array());
    QCOMPARE(r.json.size(), size_t(2));
    QCOMPARE(tx(r.json[0]["found"]["fields"]),
             QStringLiteral(R"({"label":{"stringValue":"L"},"stockQty":{"integerValue":"4"}})"));
    QVERIFY(r.json[0].contains("readTime"));
    // A missing document is reported by its full name in an entry of its own, while the request as
    // a whole still succeeds with 200.
    QCOMPARE(QString::fromStdString(r.json[1]["missing"].get<std::string>()),
             QString::fromStdString(c.nom(QStringLiteral("produits/zz"))));
    QVERIFY(r.json[1].contains("readTime"));
    // A name from another project than the one in the address gets the request refused instead of
    // being reported as missing.
    corps["documents"] = Json::array({"projects/autre/databases/(default)/documents/produits/p1"});
    QCOMPARE(c.post(":batchGet", corps).statut(), QStringLiteral("INVALID_ARGUMENT"));
}

void TestApiDocuments::adresseInconnue()
{
    auto& c = *m_client;
    ReponseTest r = c.envoyer("POST", ":inconnu", "{}");
    QCOMPARE(r.statut(), QStringLiteral("UNIMPLEMENTED"));
    r = c.envoyer("GET", "/../../../../../autre");
    // A path that climbs out of the documents root may be answered as malformed or as not found.
    // Either code will do, as long as the body carries an error status.
    QVERIFY(r.code == 404 || r.code == 400);
    QVERIFY(!r.statut().isEmpty());
}

QTEST_GUILESS_MAIN(TestApiDocuments)
#include "test_api_documents.moc"
