/*
 * Checks that reads running at the same time as other requests stay consistent, current and
 * subject to the access rules. Most tests build a list of requests, send it with envoyerEnsemble
 * and match each response to its request by position. The last one uses a raw socket instead, to
 * control how fast an answer is taken. Each test starts from a new client, owner account and shop
 * s1, so none depends on what another wrote.
 */
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

// Reads answered side by side on the server's pool while commits go on: every read sees a committed
// state, at least the last acknowledged one, and the access rules decide by that state.
class TestLecturesParalleles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void commitVuEntierEtAJour();
    void ecrituresReluesAussitot();
    void reglesSousLecturesConcurrentes();
    void clientLentNeRetientPersonne();

private:
    // Builds a request without sending it, so that many can be handed over together. Leaving corps
    // out means a request without a body.
    RequeteServices requete(const QByteArray& methode,
                            const QString& suffixe,
                            const SessionTest& session,
                            const JsonTest& corps = nullptr) const;

    std::unique_ptr<ClientServices> m_client;
    SessionTest m_proprietaire;
};

namespace
{

const QString projetLu = QStringLiteral("talvo-dev");
// The prefix of document names inside JSON bodies. It must name the same project and database as
// the path built by requete, or writes would point elsewhere than the reads.
const std::string racineLue = "projects/talvo-dev/databases/(default)/documents";

// Firestore's JSON form carries 64-bit integers as strings, hence to_string here and stoll when
// reading back.
JsonTest entierLu(qint64 n)
{
    return {{"integerValue", std::to_string(n)}};
}

// Sets no precondition or field mask, so the same write creates the document the first time and
// replaces it in later rounds.
JsonTest miseAJourLue(const std::string& chemin, qint64 n)
{
    return {{"update", {{"name", racineLue + "/boutiques/s1/" + chemin}, {"fields", {{"n", entierLu(n)}}}}}};
}

qint64 valeurLue(const JsonTest& document)
{
    return std::stoll(document["fields"]["n"]["integerValue"].get<std::string>());
}

// Microseconds keep close instants apart: with a coarser unit, a read just before a commit could
// appear simultaneous with it and fail the strict comparison.
qint64 dateLue(const JsonTest& texte)
{
    return Horodatage::depuisRfc3339(QString::fromStdString(texte.get<std::string>())).microsecondes();
}

// The depth of the braces matters: the inner ones make an object, the next ones an array around
// it, since "from" takes a list of collections.
JsonTest requeteLue(const char* collection)
{
    return {{"structuredQuery", {{"from", {{{"collectionId", collection}}}}}}};
}

// Prepares a write for the store itself, not for HTTP. The path is relative to shop s1.
Ecriture ficheLue(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.genre = Ecriture::Genre::MiseAJour;
    e.chemin = QStringLiteral("boutiques/s1/") + chemin;
    e.champs = std::move(champs);
    return e;
}

} // namespace

RequeteServices TestLecturesParalleles::requete(const QByteArray& methode,
                                                const QString& suffixe,
                                                const SessionTest& session,
                                                const JsonTest& corps) const
{
    // A null corps becomes empty bytes; dumping it would send the text "null" as a body.
    return {methode,
            QStringLiteral("/v1/projects/%1/databases/(default)/documents%2").arg(projetLu, suffixe),
            corps.is_null() ? QByteArray() : QByteArray::fromStdString(corps.dump()),
            {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + session.jeton.toUtf8()}}};
}

void TestLecturesParalleles::init()
{
    m_client = std::make_unique<ClientServices>();
    m_proprietaire = m_client->inscrire(QStringLiteral("proprietaire@boutique.fr"));
    QVERIFY(m_client->creerBoutique(m_proprietaire, QStringLiteral("s1")));
    // Without parallel reads the tests could pass while proving nothing about concurrency, so
    // their presence is required first.
    m_client->surServeur([](ServeurBackend& b) { QVERIFY(b.magasin().lecturesParalleles()); });
}

// Each round commits a = b = i while reads of both run at once: a read sees both at i - 1 (the last
// acknowledged commit) or both at i, never one without the other, through every kind of read; its
// read time is before the commit when it does not show it, not before it when it does.
void TestLecturesParalleles::commitVuEntierEtAJour()
{
    // Round 1 may legitimately see i - 1 = 0, so that state has to be committed and acknowledged
    // before the loop.
    QCOMPARE(m_client
                 ->postJson(QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents:commit"),
                            {{"writes", {miseAJourLue("articles/a", 0), miseAJourLue("articles/b", 0)}}},
                            m_proprietaire.jeton)
                 .code,
             200);
    const JsonTest lot = {
        {"documents", {racineLue + "/boutiques/s1/articles/a", racineLue + "/boutiques/s1/articles/b"}}};
    // No parent is given here: the request path, /boutiques/s1, sets it. The alias "total" is the
    // key under which the sum is read below.
    const JsonTest somme = JsonTest::parse(R"({"structuredAggregationQuery":{
        "structuredQuery":{"from":[{"collectionId":"articles"}]},
        "aggregations":[{"alias":"total","sum":{"field":{"fieldPath":"n"}}}]}})");
    for (qint64 i = 1; i <= 25; ++i) {
        // The commit sits at index 0, followed by six groups of four reads, 25 requests in all.
        // The order within a group is what the switch below decodes, so both must change together.
        QList<RequeteServices> requetes{
            requete("POST", QStringLiteral(":commit"), m_proprietaire,
                    {{"writes", {miseAJourLue("articles/a", i), miseAJourLue("articles/b", i)}}})};
        for (int k = 0; k < 6; ++k) {
            requetes.append(requete("POST", QStringLiteral(":batchGet"), m_proprietaire, lot));
            requetes.append(requete("POST", QStringLiteral("/boutiques/s1:runQuery"), m_proprietaire,
                                    requeteLue("articles")));
            requetes.append(requete("GET", QStringLiteral("/boutiques/s1/articles"), m_proprietaire));
            requetes.append(
                requete("POST", QStringLiteral("/boutiques/s1:runAggregationQuery"), m_proprietaire, somme));
        }
        const QList<ReponseServices> reponses = m_client->envoyerEnsemble(requetes);
        QCOMPARE(reponses[0].code, 200);
        const qint64 validation = dateLue(reponses[0].json["commitTime"]);
        for (qsizetype k = 1; k < reponses.size(); ++k) {
            const ReponseServices& r = reponses[k];
            QCOMPARE(r.code, 200);
            QList<qint64> vus;
            QList<qint64> lectures;
            // Index 1 gives 0, a batchGet; index 6 gives 1, a runQuery; index 8 gives 3, the
            // aggregation.
            switch ((k - 1) % 4) {
            case 0:
                for (const JsonTest& e : r.json) {
                    vus.append(valeurLue(e["found"]));
                    lectures.append(dateLue(e["readTime"]));
                }
                break;
            case 1:
                for (const JsonTest& e : r.json) {
                    vus.append(valeurLue(e["document"]));
                    lectures.append(dateLue(e["readTime"]));
                }
                break;
            // No read time is taken from a list answer, so lectures stays empty and the date check
            // below does nothing for it.
            case 2:
                for (const JsonTest& d : r.json["documents"])
                    vus.append(valeurLue(d));
                break;
            default: {
                // The sum is split into two halves to fit the same checks. In round 5, both at 5
                // give 10, so 5 and 5; one at 5 and the other at 4 give 9, so 4 and 5, and the
                // comparison fails.
                const qint64 total = std::stoll(
                    r.json[0]["result"]["aggregateFields"]["total"]["integerValue"].get<std::string>());
                vus = {total / 2, total - total / 2};
                lectures.append(dateLue(r.json[0]["readTime"]));
            }
            }
            QCOMPARE(vus.size(), 2);
            QCOMPARE(vus[0], vus[1]);
            QVERIFY2(vus[0] == i - 1 || vus[0] == i, qPrintable(QString::number(vus[0])));
            // Equality belongs to one side: a read stamped exactly at the commit time must show
            // the commit.
            for (const qint64 lecture : lectures)
                QVERIFY2(
                    vus[0] == i ? lecture >= validation : lecture < validation,
                    qPrintable(
                        QStringLiteral("%1 : lu %2, validé %3").arg(vus[0]).arg(lecture).arg(validation)));
        }
    }
}

// Clients commit their own documents at once, then read them at once: each read sees its write.
void TestLecturesParalleles::ecrituresReluesAussitot()
{
    // The clients are twelve simultaneous requests under the owner's session, each on its own
    // document, so the commits do not compete for one.
    constexpr int clients = 12;
    for (qint64 tour = 1; tour <= 10; ++tour) {
        QList<RequeteServices> ecritures;
        QList<RequeteServices> lectures;
        for (int c = 0; c < clients; ++c) {
            const std::string chemin = "clients/c" + std::to_string(c);
            // The value identifies both round and client: client 7 in round 3 writes 307, so a
            // stale 207 or a neighbour's 308 is recognised. This holds while there are at most 100
            // clients.
            ecritures.append(requete("POST", QStringLiteral(":commit"), m_proprietaire,
                                     {{"writes", {miseAJourLue(chemin, tour * 100 + c)}}}));
            lectures.append(requete("GET", QStringLiteral("/boutiques/s1/") + QString::fromStdString(chemin),
                                    m_proprietaire));
        }
        // The reads are sent after all the commits have been answered; sent together, they could
        // rightly miss a write.
        for (const ReponseServices& r : m_client->envoyerEnsemble(ecritures))
            QCOMPARE(r.code, 200);
        const QList<ReponseServices> relues = m_client->envoyerEnsemble(lectures);
        for (int c = 0; c < clients; ++c) {
            QCOMPARE(relues[c].code, 200);
            QCOMPARE(valeurLue(relues[c].json), tour * 100 + c);
        }
    }
}

// The rules look up the caller's employee record on the pool: many callers at once get each their
// own answer, and a right withdrawn by an acknowledged commit is refused from the next read.
void TestLecturesParalleles::reglesSousLecturesConcurrentes()
{
    const SessionTest voit = m_client->inscrire(QStringLiteral("voit@boutique.fr"));
    const SessionTest autre = m_client->inscrire(QStringLiteral("autre@boutique.fr"));
    // Builds a full employee record with a single granted action, so the two callers differ in
    // their uid and that action alone.
    const auto employe = [](const SessionTest& s, const char* action) {
        return ficheLue(
            QStringLiteral("employes/") + s.uid,
            Carte{{QStringLiteral("uid"), s.uid},
                  {QStringLiteral("statut"), "actif"},
                  {QStringLiteral("nom"), "Awa"},
                  {QStringLiteral("permissions"),
                   Carte{{QStringLiteral("caisse"), Carte{{QString::fromLatin1(action), true}}}}}});
    };
    // The sale carries employe_id "x", which is neither caller, so reading it depends on the right
    // to see everyone's sales.
    m_client->surServeur([&](ServeurBackend& b) {
        b.magasin().valider(
            projetLu, {employe(voit, "voir_ventes_tous_employes"), employe(autre, "imprimer_recu"),
                       ficheLue(QStringLiteral("ventes/v1"), Carte{{QStringLiteral("statut"), "validee"},
                                                                   {QStringLiteral("employe_id"), "x"}})});
    });
    // Even requests come from voit and odd ones from autre, who must get 403 each time.
    // Interleaving them makes an answer decided with the other caller's record visible.
    const auto tour = [&](int attenduVoit) {
        QList<RequeteServices> requetes;
        for (int k = 0; k < 24; ++k)
            requetes.append(requete("POST", QStringLiteral("/boutiques/s1:runQuery"), k % 2 ? autre : voit,
                                    requeteLue("ventes")));
        const QList<ReponseServices> reponses = m_client->envoyerEnsemble(requetes);
        for (int k = 0; k < reponses.size(); ++k)
            QCOMPARE(reponses[k].code, k % 2 ? 403 : attenduVoit);
    };
    // Repeated while the right stands, so that a decision wrongly kept from these rounds would
    // appear as a 200 in the last one.
    for (int i = 0; i < 3; ++i)
        tour(200);
    // The record is written anew with another action. The 403 expected next relies on this write
    // replacing the permissions, not adding to them.
    m_client->surServeur(
        [&](ServeurBackend& b) { b.magasin().valider(projetLu, {employe(voit, "imprimer_recu")}); });
    tour(403);
}

// A client that reads nothing of a large answer holds that answer's thread only: another client's
// read is answered while the large answer waits for its peer, which then gets it whole.
void TestLecturesParalleles::clientLentNeRetientPersonne()
{
    // 10,000 characters in each of 6 x 500 = 3,000 documents make about 30 MB of text, meant to
    // exceed what the connection can buffer while the peer does not read.
    const QString texte(10'000, QLatin1Char('x'));
    m_client->surServeur([&](ServeurBackend& b) {
        for (int lot = 0; lot < 6; ++lot) {
            QList<Ecriture> ecritures;
            for (int i = 0; i < 500; ++i)
                ecritures.append(ficheLue(QStringLiteral("gros/d%1-%2").arg(lot).arg(i),
                                          Carte{{QStringLiteral("texte"), texte}}));
            b.magasin().valider(projetLu, ecritures);
        }
    });
    // The small document that the second client will read; it is written before the large answer
    // starts.
    QCOMPARE(m_client
                 ->document("PATCH", projetLu, QStringLiteral("/boutiques/s1/articles/a"),
                            m_proprietaire.jeton, {{"fields", {{"n", entierLu(1)}}}})
                 .code,
             200);

    const QUrl url(m_client->racine());
    QTcpSocket lent;
    lent.setReadBufferSize(4096); // what the kernel holds beyond stays there: the server must wait
    lent.connectToHost(url.host(), quint16(url.port()));
    QVERIFY(lent.waitForConnected(5000));
    // Built before the headers because Content-Length needs its size in bytes.
    const QByteArray corps = QByteArray::fromStdString(requeteLue("gros").dump());
    lent.write("POST /v1/projects/talvo-dev/databases/(default)/documents/boutiques/s1:runQuery HTTP/1.1\r\n"
               "Host: " +
               url.host().toUtf8() + "\r\nAuthorization: Bearer " + m_proprietaire.jeton.toUtf8() +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(corps.size()) +
               "\r\n\r\n" + corps);
    // Waiting for the first bytes ensures the large answer is under way; otherwise the small read
    // could be served before it and prove nothing.
    QTRY_VERIFY(lent.bytesAvailable() > 0); // the answer has begun

    const ReponseServices r =
        m_client->document("GET", projetLu, QStringLiteral("/boutiques/s1/articles/a"), m_proprietaire.jeton);
    QCOMPARE(r.code, 200);
    QCOMPARE(valeurLue(r.json), 1);
    // The large answer waited for its peer meanwhile, and goes on whole once read.
    lent.setReadBufferSize(0);
    QByteArray recu;
    // The macro evaluates its expression repeatedly, and each pass appends the newly arrived
    // bytes. The end is recognised by the zero-length chunk that closes a chunked HTTP answer, as
    // the connection may stay open.
    QTRY_VERIFY_WITH_TIMEOUT((recu += lent.readAll()).endsWith("\r\n0\r\n\r\n"), 60000);
    QVERIFY(recu.startsWith("HTTP/1.1 200"));
    // One marker for each of the 3,000 documents. The count runs over the raw bytes, chunk framing
    // included, so it expects no chunk boundary inside a marker.
    QCOMPARE(recu.count("{\"document\":"), 3000);
}

QTEST_GUILESS_MAIN(TestLecturesParalleles)
#include "test_lectures_paralleles.moc"
