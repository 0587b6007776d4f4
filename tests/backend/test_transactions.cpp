/*
 * Runs optimistic transactions against an embedded backend through its REST calls, and in one test
 * directly on a MagasinDocuments whose clock the test moves. The usual path is to store a
 * document, take an id from commencer(), read under that id, write from outside the transaction,
 * then commit and check both the status and what ended up stored. The REST tests share one client,
 * and init() moves it to another project before each test function or data row, so documents left
 * by one are not met by the next.
 */
#include <memory>

#include <QTest>

#include "backend/serveur_embarque.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"
#include "base_postgres_test.h"
#include "client_test.h"

// :beginTransaction / :rollback and reads and commits with a transaction: optimistic, a commit whose
// read documents changed since they were read fails with ABORTED and writes nothing.
class TestTransactions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void lectureModificationValidation();
    void conflitDonneAborted_data();
    void conflitDonneAborted();
    void documentAbsentPuisCree();
    void nouvelleTransactionDansUneRequete();
    void annulationEtTransactionInconnue();
    void lectureSeule();
    void requeteRejoueeALaValidation_data();
    void requeteRejoueeALaValidation();
    void expirationEtPlafondParAppelant();

private:
    QString commencer();
    // Created once in initTestCase() and kept for the whole run; only its project changes between
    // tests.
    std::unique_ptr<ClientTest> m_client;
};

namespace
{

Json parse(const char* texte)
{
    return Json::parse(texte);
}

// Percent-encodes a transaction id for a query string: base64 text may hold '+', '/' or '=', and a
// bare '+' can be read there as a space.
QByteArray pourUrl(const QString& t)
{
    return QUrl::toPercentEncoding(t);
}

} // namespace

void TestTransactions::initTestCase()
{
    m_client = std::make_unique<ClientTest>();
}

// Qt calls this before each test function and each data row. Rows of one function share its name,
// so the row's tag is added to keep their projects apart; hashing it turns a tag with spaces or
// accents, such as "insertion dans le résultat", into plain digits.
void TestTransactions::init()
{
    QString indice = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        indice += QLatin1Char('-') + QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())));
    m_client->nouveauProjet(indice);
}

// Opens a read-write transaction and returns its id. A reply object without "transaction" gives an
// empty string, which the first test checks for before it goes on.
QString TestTransactions::commencer()
{
    const ReponseTest r = m_client->post(":beginTransaction", parse(R"({"options":{"readWrite":{}}})"));
    return QString::fromStdString(r.json.value("transaction", std::string()));
}

void TestTransactions::lectureModificationValidation()
{
    auto& c = *m_client;
    c.patch("/compteurs/ventes", parse(R"({"fields":{"dernier":{"integerValue":"41"}}})"));
    const QString t = commencer();
    QVERIFY(!t.isEmpty());
    ReponseTest r = c.get("/compteurs/ventes?transaction=" + pourUrl(t));
    QCOMPARE(r.code, 200);
    // The new value is worked out by the client from what it read, 41 + 1 = 42; the server only
    // has to check that the read still holds.
    Json w = c.ecriture(QStringLiteral("compteurs/ventes"), parse(R"({"dernier":{"integerValue":"42"}})"));
    r = c.commit(Json::array({w}), t);
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(c.get("/compteurs/ventes").json["fields"]["dernier"]["integerValue"].get<std::string>(),
             std::string("42"));
    // The transaction is over.
    r = c.commit(Json::array({w}), t);
    // Reusing a finished id is a bad argument, not a conflict: ABORTED would invite the client to
    // start over, while this id can never succeed.
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
}

// Crosses the ways to read inside a transaction with the ways another client can change the
// document. Each read route has to record c1 by itself, so a route that forgot to would fail its
// own row.
void TestTransactions::conflitDonneAborted_data()
{
    QTest::addColumn<QString>("lecture");
    QTest::addColumn<QString>("concurrente");
    QTest::newRow("GET puis modification") << QStringLiteral("get") << QStringLiteral("patch");
    QTest::newRow("GET puis suppression") << QStringLiteral("get") << QStringLiteral("delete");
    QTest::newRow("batchGet puis modification") << QStringLiteral("batchGet") << QStringLiteral("patch");
    QTest::newRow("runQuery puis modification") << QStringLiteral("runQuery") << QStringLiteral("patch");
}

void TestTransactions::conflitDonneAborted()
{
    QFETCH(QString, lecture);
    QFETCH(QString, concurrente);
    auto& c = *m_client;
    c.patch("/clients/c1", parse(R"({"fields":{"solde":{"integerValue":"100"}}})"));
    const QString t = commencer();
    // A GET carries the id in its URL, while batchGet and runQuery carry it in the body.
    if (lecture == QLatin1String("get")) {
        QCOMPARE(c.get("/clients/c1?transaction=" + pourUrl(t)).code, 200);
    } else if (lecture == QLatin1String("batchGet")) {
        Json corps = Json::object();
        corps["documents"] = Json::array({c.nom(QStringLiteral("clients/c1"))});
        corps["transaction"] = t.toStdString();
        QCOMPARE(c.post(":batchGet", corps).code, 200);
    } else {
        Json corps = parse(R"({"structuredQuery":{"from":[{"collectionId":"clients"}]}})");
        corps["transaction"] = t.toStdString();
        const ReponseTest r = c.post(":runQuery", corps);
        // Checks that the query did return c1; otherwise the ABORTED expected below would not show
        // that a document read through a query is watched.
        QCOMPARE(ClientTest::ids(r), QStringLiteral("c1"));
    }
    // Another device changes the document in the meantime.
    if (concurrente == QLatin1String("patch"))
        QCOMPARE(c.patch("/clients/c1", parse(R"({"fields":{"solde":{"integerValue":"50"}}})")).code, 200);
    else
        QCOMPARE(c.supprimer("/clients/c1").code, 200);

    Json w1 = c.ecriture(QStringLiteral("clients/c1"), parse(R"({"solde":{"integerValue":"70"}})"));
    // Nobody else touches r1, so this write has no conflict of its own. Its absence after the
    // commit shows that one stale read refuses the whole batch, not just the write to c1.
    Json w2 = c.ecriture(QStringLiteral("clients/c1/remboursements/r1"),
                         parse(R"({"montant":{"integerValue":"30"}})"));
    const ReponseTest r = c.commit(Json::array({w1, w2}), t);
    QCOMPARE(r.code, 409);
    QCOMPARE(r.statut(), QStringLiteral("ABORTED"));
    QCOMPARE(c.get("/clients/c1/remboursements/r1").code, 404);
    // The other client's change must survive: the balance goes from 100 to 50 and the refused 70
    // never lands. In the row with a deletion, the document must not be created again by w1.
    if (concurrente == QLatin1String("patch"))
        QCOMPARE(c.get("/clients/c1").json["fields"]["solde"]["integerValue"].get<std::string>(),
                 std::string("50"));
    else
        QCOMPARE(c.get("/clients/c1").code, 404);
}

// Finding nothing is also a read: the transaction has to remember that the document was absent, so
// that its later creation counts as a change.
void TestTransactions::documentAbsentPuisCree()
{
    auto& c = *m_client;
    const QString t = commencer();
    QCOMPARE(c.get("/d/x?transaction=" + pourUrl(t)).code, 404);
    c.patch("/d/x", Json::object()); // created by someone else after the read
    const ReponseTest r = c.commit(Json::array({c.ecriture(QStringLiteral("d/x"), Json::object())}), t);
    QCOMPARE(r.statut(), QStringLiteral("ABORTED"));
    // A write to a document that was not read does not conflict.
    const QString t2 = commencer();
    QCOMPARE(c.get("/d/y?transaction=" + pourUrl(t2)).code, 404);
    // Changes d/x again while t2 is open; t2 only read d/y, so its commit must pass.
    c.patch("/d/x", Json::object());
    QCOMPARE(c.commit(Json::array({c.ecriture(QStringLiteral("d/y"), Json::object())}), t2).code, 200);
}

// A query can open the transaction it runs in, which saves the separate :beginTransaction call.
// The new id comes back in the reply, and the documents of that same query count as read by it.
void TestTransactions::nouvelleTransactionDansUneRequete()
{
    auto& c = *m_client;
    c.patch("/d/x", parse(R"({"fields":{"v":{"integerValue":"1"}}})"));
    Json corps =
        parse(R"({"structuredQuery":{"from":[{"collectionId":"d"}]},"newTransaction":{"readWrite":{}}})");
    ReponseTest r = c.post(":runQuery", corps);
    QCOMPARE(r.code, 200);
    // The first element of the reply holds the transaction id and nothing else; the documents come
    // in the elements after it, and ClientTest::ids() must still find just x.
    QCOMPARE(r.json[0].size(), size_t(1));
    const QString t = QString::fromStdString(r.json[0]["transaction"].get<std::string>());
    QCOMPARE(ClientTest::ids(r), QStringLiteral("x"));
    c.patch("/d/x", parse(R"({"fields":{"v":{"integerValue":"2"}}})"));
    r = c.commit(Json::array({c.ecriture(QStringLiteral("d/x"), parse(R"({"v":{"integerValue":"3"}})"))}), t);
    QCOMPARE(r.statut(), QStringLiteral("ABORTED"));
}

void TestTransactions::annulationEtTransactionInconnue()
{
    auto& c = *m_client;
    const QString t = commencer();
    Json corps = Json::object();
    corps["transaction"] = t.toStdString();
    ReponseTest r = c.post(":rollback", corps);
    QCOMPARE(r.code, 200);
    QCOMPARE(r.brut, QByteArray("{}"));
    // The first rollback ended the transaction, so a second one, and then a read under the same
    // id, are refused like an unknown id.
    r = c.post(":rollback", corps);
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
    r = c.get("/d/x?transaction=" + pourUrl(t));
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
    // Text that cannot be decoded gets the same status as a well-formed but unknown id, and the
    // empty write list leaves the id as the only thing to refuse.
    r = c.commit(Json::array(), QStringLiteral("pas du base64 !"));
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
    // A transaction belongs to its project.
    const QString t2 = commencer();
    // Points the client at another project while t2 is still open in the first one, so the refusal
    // can only come from the change of project.
    c.nouveauProjet(QStringLiteral("autre"));
    QCOMPARE(c.commit(Json::array(), t2).statut(), QStringLiteral("INVALID_ARGUMENT"));
}

// A read-only transaction accepts reads but refuses a commit that carries a write.
void TestTransactions::lectureSeule()
{
    auto& c = *m_client;
    const ReponseTest r = c.post(":beginTransaction", parse(R"({"options":{"readOnly":{}}})"));
    const QString t = QString::fromStdString(r.json["transaction"].get<std::string>());
    // 404 means the id was accepted and the document is simply absent; a refused id would answer
    // INVALID_ARGUMENT.
    QCOMPARE(c.get("/d/x?transaction=" + pourUrl(t)).code, 404);
    const ReponseTest w = c.commit(Json::array({c.ecriture(QStringLiteral("d/x"), Json::object())}), t);
    QCOMPARE(w.statut(), QStringLiteral("INVALID_ARGUMENT"));
    QCOMPARE(c.get("/d/x").code, 404);
}

// Each row starts from places/a with seat 7 and tells whether the result of the transaction's read
// differs at commit. The concurrent write is coded as path:seat, so "places/b:7" sets siege to 7
// in places/b. For the count, b:7 moves the result from 1 to 2 and aborts, while b:9 leaves it at
// 1 and commits.
void TestTransactions::requeteRejoueeALaValidation_data()
{
    QTest::addColumn<QByteArray>("verbe");
    QTest::addColumn<QByteArray>("corpsRequete"); // the read of the transaction
    QTest::addColumn<QString>("concurrente");     // a document written by another device, or "" for none
    QTest::addColumn<bool>("abandonnee");

    const QByteArray places =
        R"({"structuredQuery":{"from":[{"collectionId":"places"}],"where":{"fieldFilter":{"field":{"fieldPath":"siege"},"op":"EQUAL","value":{"integerValue":"7"}}}}})";
    const QByteArray compte =
        R"({"structuredAggregationQuery":{"structuredQuery":{"from":[{"collectionId":"places"}],"where":{"fieldFilter":{"field":{"fieldPath":"siege"},"op":"EQUAL","value":{"integerValue":"7"}}}},"aggregations":[{"alias":"n","count":{}}]}})";
    // With only places/a stored, an offset of 1 skips it and the result is empty. Adding places/0,
    // which sorts before a, makes 0 the skipped one and brings a into the result, so the commit
    // must abort.
    const QByteArray decalee = R"({"structuredQuery":{"from":[{"collectionId":"places"}],"offset":1}})";
    QTest::newRow("insertion dans le résultat")
        << QByteArray(":runQuery") << places << QStringLiteral("places/b:7") << true;
    QTest::newRow("document hors du résultat")
        << QByteArray(":runQuery") << places << QStringLiteral("places/b:8") << false;
    QTest::newRow("document sorti du résultat")
        << QByteArray(":runQuery") << places << QStringLiteral("places/a:8") << true;
    QTest::newRow("insertion comptée")
        << QByteArray(":runAggregationQuery") << compte << QStringLiteral("places/b:7") << true;
    QTest::newRow("compte inchangé") << QByteArray(":runAggregationQuery") << compte
                                     << QStringLiteral("places/b:9") << false;
    QTest::newRow("insertion avant le décalage")
        << QByteArray(":runQuery") << decalee << QStringLiteral("places/0:1") << true;
    QTest::newRow("sans écriture concurrente") << QByteArray(":runQuery") << places << QString() << false;
}

// A phantom: a document entering a query's range after the query ran changes no document that the
// transaction read, only the query's result. Two bookings of one seat must not both commit.
void TestTransactions::requeteRejoueeALaValidation()
{
    QFETCH(QByteArray, verbe);
    QFETCH(QByteArray, corpsRequete);
    QFETCH(QString, concurrente);
    QFETCH(bool, abandonnee);
    auto& c = *m_client;
    c.patch("/places/a", parse(R"({"fields":{"siege":{"integerValue":"7"}}})"));
    const QString t = commencer();
    Json corps = Json::parse(corpsRequete.constData());
    corps["transaction"] = t.toStdString();
    QCOMPARE(c.post(verbe, corps).code, 200);
    if (!concurrente.isEmpty()) {
        // Splits "places/b:7" into the path at index 0 and the seat at index 1.
        const QStringList cheminSiege = concurrente.split(QLatin1Char(':'));
        Json champs = {{"fields", {{"siege", {{"integerValue", cheminSiege[1].toStdString()}}}}}};
        QCOMPARE(c.patch("/" + cheminSiege[0].toUtf8(), champs).code, 200);
    }
    // The booking goes to a collection the transaction never read, so an ABORTED here has to come
    // from the query and not from the written document.
    const Json reservation =
        c.ecriture(QStringLiteral("reservations/r1"), parse(R"({"siege":{"integerValue":"7"}})"));
    const ReponseTest r = c.commit(Json::array({reservation}), t);
    // An accepted commit is expected to have an empty statut().
    QCOMPARE(r.statut(), abandonnee ? QStringLiteral("ABORTED") : QString());
    QCOMPARE(c.get("/reservations/r1").code, abandonnee ? 404 : 200);
}

void TestTransactions::expirationEtPlafondParAppelant()
{
    // The store's clock reads this variable through a reference, so adding to it moves time
    // without waiting. It is declared before magasin and therefore outlives it.
    qint64 maintenantS = 1'800'000'000;
    MagasinDocuments::Options o;
    o.fichier = QStringLiteral(":memory:");
    o.postgres = basePostgresDeTest(QStringLiteral("expiration"));
    o.horloge = [&maintenantS] { return Horodatage::depuisMicrosecondes(maintenantS * 1'000'000); };
    o.transactionsParAppelant = 2;
    MagasinDocuments magasin(o);
    const QString p = QStringLiteral("p");
    // Turns the outcome of a call into a status that QCOMPARE can check. Only ErreurBackend is
    // caught; another exception leaves the lambda and fails the test.
    const auto statut = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ErreurBackend& e) {
            return e.statut();
        }
        return CodeStatut::Ok;
    };

    // Idle for 270 s: expired; each use starts the 270 s again.
    const QByteArray t = magasin.commencerTransaction(p, false, QStringLiteral("alice"));
    maintenantS += 269;
    QCOMPARE(statut([&] { magasin.lire(p, QStringLiteral("d/x"), t); }), CodeStatut::Ok);
    // Now 538 s after the start, well past 270, so this passes only because the read at 269 s
    // restarted the period.
    maintenantS += 269;
    QCOMPARE(statut([&] { magasin.verifierTransaction(p, t, QStringLiteral("alice")); }), CodeStatut::Ok);
    // Someone else's transaction is answered as an expired one.
    QCOMPARE(statut([&] { magasin.verifierTransaction(p, t, QStringLiteral("bob")); }),
             CodeStatut::ArgumentInvalide);
    maintenantS += 271;
    QCOMPARE(statut([&] { magasin.lire(p, QStringLiteral("d/x"), t); }), CodeStatut::ArgumentInvalide);

    // At most two open per caller; an expired one no longer counts.
    magasin.commencerTransaction(p, false, QStringLiteral("alice"));
    // Opened with true where the previous one had false: both kinds count towards alice's two, so
    // her third is refused, while bob has his own count.
    magasin.commencerTransaction(p, true, QStringLiteral("alice"));
    QCOMPARE(statut([&] { magasin.commencerTransaction(p, false, QStringLiteral("alice")); }),
             CodeStatut::RessourceEpuisee);
    QCOMPARE(statut([&] { magasin.commencerTransaction(p, false, QStringLiteral("bob")); }), CodeStatut::Ok);
    // Lets both of alice's transactions expire, which frees her places without a rollback.
    maintenantS += 271;
    QCOMPARE(statut([&] { magasin.commencerTransaction(p, false, QStringLiteral("alice")); }),
             CodeStatut::Ok);
}

// The generated main needs no display. The .moc include after it is required because the Q_OBJECT
// class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestTransactions)
#include "test_transactions.moc"
