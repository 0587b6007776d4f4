/*
 * Feeds a backend oversized, over-nested or malformed input and checks that it refuses it with the
 * expected status and goes on serving. Free functions build the payloads as raw bytes, since a
 * JSON library or HTTP client would not readily produce such depth or broken framing. They travel
 * by three routes: ClientServices for ordinary HTTP, ConnexionBrute for hand-written TCP bytes,
 * and EcouteBrute for the listen WebSocket. The two socket helpers only record what arrives, so
 * the tests poll their state with QTRY macros while the event loop runs. Before each test or data
 * row, init() provides a new backend, an owner account and the shop s1.
 */
#include <algorithm>

#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include "backend/serveur_backend.h"
#include "client_services.h"

namespace
{

const QString documents = QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents");
// Resource name as it appears inside JSON bodies, without the /v1/ prefix that the URL path above
// carries. Both must name the same project and database. It is distinct from m_client->racine(),
// which gives the server's address.
const std::string racine = "projects/talvo-dev/databases/(default)/documents";

QByteArray repeter(const QByteArray& morceau, int n)
{
    return morceau.repeated(n);
}

// A typed value: n maps one inside the other, around an integer.
QByteArray carteImbriquee(int n)
{
    // Each opening piece leaves three braces open, hence the three closing ones. For n = 2 the
    // result is {"mapValue":{"fields":{"a":{"mapValue":{"fields":{"a":{"integerValue":"1"}}}}}}}.
    // The integer at the centre is not counted in n.
    return repeter(R"({"mapValue":{"fields":{"a":)", n) + R"({"integerValue":"1"})" + repeter("}}}", n);
}

// n composite filters one inside the other, around a field filter.
QByteArray filtreImbrique(int n)
{
    // Each level opens two braces and a bracket, closed in reverse by ]}}. The field filter at the
    // centre is not counted in n, so filtreImbrique(20) holds 20 composite filters and one field
    // filter.
    return repeter(R"({"compositeFilter":{"op":"AND","filters":[)", n) +
           R"({"fieldFilter":{"field":{"fieldPath":"a"},"op":"EQUAL","value":{"integerValue":"1"}}})" +
           repeter("]}}", n);
}

// Wraps an already encoded typed value as field x of a single write. The value is inserted
// verbatim, so it must be complete JSON, or the refusal would come from syntax and not from depth.
QByteArray ecritureCarte(const QByteArray& valeur)
{
    return R"({"writes":[{"update":{"name":")" + QByteArray::fromStdString(racine) +
           R"(/boutiques/s1/clients/e1","fields":{"x":)" + valeur + "}}}]}";
}

QByteArray requeteFiltre(const QByteArray& filtre)
{
    return R"({"structuredQuery":{"from":[{"collectionId":"essais"}],"where":)" + filtre + "}}";
}

// Two-part upload body: JSON metadata, then the text content. The delimiter is fixed, so the
// caller's Content-Type must declare boundary=frontiere.
QByteArray multipartMetadonnees(const QByteArray& metadonnees)
{
    return "--frontiere\r\nContent-Type: application/json\r\n\r\n{\"name\":\"essai.txt\",\"metadata\":" +
           metadonnees + "}\r\n--frontiere\r\nContent-Type: text/plain\r\n\r\nbonjour\r\n--frontiere--";
}

// A raw TCP connection to the backend, for what a Qt Network client cannot send.
class ConnexionBrute
{
public:
    explicit ConnexionBrute(quint16 port)
    {
        // The handlers are connected before connectToHost so that no early data or closure is
        // missed. Replies are appended because one may arrive in several reads.
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { recu += m_socket.readAll(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, &m_socket, [this] { fermee = true; });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connectee() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void envoyer(const QByteArray& octets) { m_socket.write(octets); }
    // The prefix is 9 characters long, so the three digits of the status start at index 9:
    // "HTTP/1.1 431 ..." gives 431. Returns 0 as long as no status line has arrived, which lets
    // callers poll it.
    int code() const { return recu.startsWith("HTTP/1.1 ") ? recu.mid(9, 3).toInt() : 0; }

    QByteArray recu;
    // Set by the disconnected signal, so a connection that was never established leaves it false.
    // Tests wait for connectee() first.
    bool fermee = false;

private:
    // Declared last so that it is destroyed first: its handlers write to recu and fermee, which
    // must still exist if the socket disconnects during destruction.
    QTcpSocket m_socket;
};

// Writes the request bytes by hand, with no check on the headers or body. Content-Length is
// computed from the body and left out, with Content-Type, when the body is empty. The body can
// therefore be anything, even another complete request.
QByteArray requeteHttp(const QByteArray& methode,
                       const QString& chemin,
                       const QList<QByteArray>& entetes,
                       const QByteArray& corps)
{
    QByteArray r = methode + ' ' + chemin.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray& e : entetes)
        r += e + "\r\n";
    if (!corps.isEmpty())
        r += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(corps.size()) + "\r\n";
    return r + "\r\n" + corps;
}

// A listen client: the messages received and whether the server closed.
class EcouteBrute : public QObject
{
public:
    explicit EcouteBrute(const QString& adresseServeur)
    {
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& texte) {
            // With the last argument false, text that is not valid JSON gives a discarded value
            // instead of an exception thrown out of a Qt slot.
            messages.append(JsonTest::parse(texte.toStdString(), nullptr, false));
        });
        connect(&socket, &QWebSocket::disconnected, this, [this] { fermee = true; });
        QUrl url(adresseServeur);
        // The server's address is reused with its host and port; only the scheme and the path
        // change.
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/ecoute/v1/projects/talvo-dev/databases/(default)/documents"));
        socket.open(url);
    }
    bool ouverte() const { return socket.state() == QAbstractSocket::ConnectedState; }
    void envoyer(const QByteArray& texte) { socket.sendTextMessage(QString::fromUtf8(texte)); }
    // Status of the first error received for a target, or an empty string if there is none. A
    // negative argument selects errors that carry no "cible" field at all, meaning those about the
    // connection or an unreadable message rather than one target.
    QString statut(int cible) const
    {
        for (const JsonTest& m : messages)
            if (m.value("type", "") == "erreur" &&
                (cible < 0 ? !m.contains("cible") : m.value("cible", -1) == cible))
                return QString::fromStdString(m.value("status", ""));
        return {};
    }
    // Counts since the connection opened: messages is never cleared, so a test expecting one more
    // message must compare with the running total.
    int nombre(const char* type) const
    {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [type](const JsonTest& m) {
            return m.value("type", "") == type;
        }));
    }
    bool recu(const char* type) const { return nombre(type) > 0; }

    QWebSocket socket;
    QList<JsonTest> messages;
    bool fermee = false;
};

} // namespace

// The _data slots supply rows to the slot of the same name, and Qt Test runs init() again before
// each row, so no row depends on what another left behind.
class TestEntreesBornees : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void imbricationProfondeRefusee_data();
    void imbricationProfondeRefusee();
    void limitesDesValeurs_data();
    void limitesDesValeurs();
    void cibleDEcouteProfondeRefusee();
    void valeurEmpoisonneeNeCassePasLesAutres();
    void entetesTropGrandsSansSecondeRequete();
    void tramesRefusees_data();
    void tramesRefusees();
    void connexionsMuettesFermees();
    void messagesAvantAuthentificationPlafonnes();
    void ciblesParConnexionPlafonnees();

private:
    // Failure is reported through QTest::currentTestFailed(), not through the returned pointer, so
    // callers must check it before using the connection.
    std::unique_ptr<EcouteBrute> ouvrirEcoute(const QString& jeton);
    quint16 port() { return QUrl(m_client->racine()).port(); }

    std::unique_ptr<ClientServices> m_client;
    // Its token and uid were issued by the backend of the current m_client, so the two are renewed
    // together in init().
    SessionTest m_proprietaire;
};

void TestEntreesBornees::init()
{
    // The settings are lowered so that the limits are reached quickly. connexionsMuettesFermees
    // depends on the 2 s delay and ciblesParConnexionPlafonnees on the maximum of 3 targets, so
    // changing either value means revisiting that test.
    m_client = std::make_unique<ClientServices>(QString(), [](ParametresServices& p) {
        p.delaiInactiviteMs = 2000; // a loaded machine may leave a kept-alive connection unused for 300 ms
        p.ciblesMaxEcoute = 3;
    });
    m_proprietaire = m_client->inscrire(QStringLiteral("proprio@boutique.fr"));
    QVERIFY(m_client->creerBoutique(m_proprietaire, QStringLiteral("s1")));
}

std::unique_ptr<EcouteBrute> TestEntreesBornees::ouvrirEcoute(const QString& jeton)
{
    auto e = std::make_unique<EcouteBrute>(m_client->racine());
    // QTRY_VERIFY contains a bare return, which does not compile in a function returning a value,
    // hence the lambda called on the spot. On failure it leaves only the lambda, and the function
    // continues.
    [&] { QTRY_VERIFY(e->ouverte()); }();
    // An empty token leaves the connection open but unauthenticated, which the idle and size tests
    // need. Otherwise the function waits for the server's acknowledgement, so later messages are
    // sent as an authenticated client.
    if (!jeton.isEmpty()) {
        e->envoyer(
            QByteArray::fromStdString(JsonTest{{"type", "jeton"}, {"jeton", jeton.toStdString()}}.dump()));
        [&] { QTRY_VERIFY(e->recu("authentifie")); }();
    }
    return e;
}

// Each row aims at a different entry point that parses JSON: writes, queries, functions, upload
// metadata and accounts. The depths are far beyond any limit, to exercise the parsing itself; the
// exact thresholds belong to limitesDesValeurs.
void TestEntreesBornees::imbricationProfondeRefusee_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QByteArray>("typeContenu");
    const QByteArray json = "application/json";
    QTest::newRow("carte de 5 000 niveaux dans :commit")
        << documents + QStringLiteral(":commit") << ecritureCarte(carteImbriquee(5000)) << json;
    QTest::newRow("filtre de 10 000 niveaux dans :runQuery")
        << documents + QStringLiteral(":runQuery") << requeteFiltre(filtreImbrique(10000)) << json;
    QTest::newRow("data de 10 000 niveaux d'une fonction")
        << QStringLiteral("/talvo-dev/us-central1/essai")
        << "{\"data\":" + repeter("[", 10000) + repeter("]", 10000) + "}" << json;
    QTest::newRow("métadonnées de 100 000 niveaux")
        << QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=essai.txt")
        << multipartMetadonnees(repeter(R"({"a":)", 100000) + "1" + repeter("}", 100000))
        << QByteArray("multipart/related; boundary=frontiere");
    QTest::newRow("email de 100 000 niveaux dans accounts:signUp")
        << QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=cle")
        << "{\"email\":" + repeter(R"({"a":)", 100000) + "1" + repeter("}", 100000) +
               R"(,"password":"secret1"})"
        << json;
}

// Deep input is refused as INVALID_ARGUMENT, without authentication, and the server keeps serving.
void TestEntreesBornees::imbricationProfondeRefusee()
{
    QFETCH(QString, chemin);
    QFETCH(QByteArray, corps);
    QFETCH(QByteArray, typeContenu);
    const ReponseServices r = m_client->envoyer("POST", chemin, corps, {{"Content-Type", typeContenu}});
    QCOMPARE(r.code, 400);
    // Either wording is accepted because the rows reach different services of the backend.
    QVERIFY2(r.brut.contains("INVALID_ARGUMENT") || r.brut.contains("Bad Request"), r.brut.constData());
    // An ordinary read afterwards shows that the deep input did not bring the server down.
    const ReponseServices lecture = m_client->document("GET", QStringLiteral("talvo-dev"),
                                                       QStringLiteral("/boutiques/s1"), m_proprietaire.jeton);
    QCOMPARE(lecture.code, 200);
}

void TestEntreesBornees::limitesDesValeurs_data()
{
    QTest::addColumn<QString>("verbe");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("code");
    const QString commit = QStringLiteral(":commit");
    const QString requete = QStringLiteral("/boutiques/s1:runQuery");
    QTest::newRow("carte de 20 niveaux acceptée") << commit << ecritureCarte(carteImbriquee(20)) << 200;
    QTest::newRow("carte de 21 niveaux refusée") << commit << ecritureCarte(carteImbriquee(21)) << 400;
    // Maps and arrays share one depth count: 10 pairs of a map and an array make 20 levels, and
    // the empty map at the centre is the 21st.
    QTest::newRow("tableau de 21 niveaux refusé")
        << commit
        << ecritureCarte(repeter(R"({"mapValue":{"fields":{"a":{"arrayValue":{"values":[)", 10) +
                         R"({"mapValue":{}})" + repeter("]}}}}}", 10))
        << 400;
    // The same name serves in the next two rows, once as a key inside a map value and once as a
    // path in a query, since writes and queries reach it by different routes.
    const QByteArray nomLong(1501, 'n');
    QTest::newRow("nom de champ imbriqué de 1 501 octets")
        << commit << ecritureCarte(R"({"mapValue":{"fields":{")" + nomLong + R"(":{"integerValue":"1"}}}})")
        << 400;
    QTest::newRow("chemin de champ de 1 501 octets")
        << requete
        << requeteFiltre(R"({"fieldFilter":{"field":{"fieldPath":")" + nomLong +
                         R"("},"op":"EQUAL","value":{"integerValue":"1"}}})")
        << 400;
    QByteArray tris;
    // Builds c0 to c1999, all distinct, so the refusal cannot come from a repeated field. The
    // comma is left out before the first entry only.
    for (int i = 0; i < 2000; ++i)
        tris += QByteArray(i ? "," : "") + R"({"field":{"fieldPath":"c)" + QByteArray::number(i) + R"("}})";
    QTest::newRow("2 000 champs de tri")
        << requete << R"({"structuredQuery":{"from":[{"collectionId":"essais"}],"orderBy":[)" + tris + "]}}"
        << 400;
    QByteArray filtres;
    // These filters sit side by side under one composite filter, so the nesting is a single level
    // and only their number can cause the refusal.
    for (int i = 0; i < 101; ++i)
        filtres +=
            QByteArray(i ? "," : "") +
            QByteArray(
                R"({"fieldFilter":{"field":{"fieldPath":"a"},"op":"EQUAL","value":{"integerValue":"1"}}})");
    QTest::newRow("101 filtres") << requete
                                 << requeteFiltre(R"({"compositeFilter":{"op":"AND","filters":[)" + filtres +
                                                  "]}}")
                                 << 400;
    QTest::newRow("filtres composés sur 21 niveaux") << requete << requeteFiltre(filtreImbrique(21)) << 400;
    QTest::newRow("filtres composés sur 20 niveaux") << requete << requeteFiltre(filtreImbrique(20)) << 200;
}

// The hosted database's published limits, at and past the line.
void TestEntreesBornees::limitesDesValeurs()
{
    QFETCH(QString, verbe);
    QFETCH(QByteArray, corps);
    QFETCH(int, code);
    // The owner's token is sent on every row: the accepted cases need it to reach 200, and the
    // refused ones then fail for their content and not for want of rights.
    const ReponseServices r = m_client->envoyer(
        "POST", documents + verbe, corps,
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_proprietaire.jeton.toUtf8()}});
    // The reply is cut to 300 bytes to keep the failure message readable.
    QVERIFY2(r.code == code, r.brut.left(300).constData());
    if (code == 400) {
        QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
        QVERIFY(!r.message().isEmpty());
    }
}

void TestEntreesBornees::cibleDEcouteProfondeRefusee()
{
    auto e = ouvrirEcoute(m_proprietaire.jeton);
    QVERIFY(!QTest::currentTestFailed());
    // The frame weighs about 450 KB (10,000 levels of 45 bytes), well above the 200 KiB that gets
    // an unauthenticated connection closed. It must therefore follow the token for its depth to be
    // what is tested.
    e->envoyer(R"({"type":"ajouter","cible":1,"parent":")" + QByteArray::fromStdString(racine) +
               R"(","structuredQuery":{"from":[{"collectionId":"essais"}],"where":)" + filtreImbrique(10000) +
               "}}");
    // The error comes back without a target number although the message gave cible 1, hence the
    // -1. The connection is expected to survive it.
    QTRY_COMPARE(e->statut(-1), QStringLiteral("INVALID_ARGUMENT"));
    QVERIFY(!e->fermee);
    const ReponseServices lecture = m_client->document("GET", QStringLiteral("talvo-dev"),
                                                       QStringLiteral("/boutiques/s1"), m_proprietaire.jeton);
    QCOMPARE(lecture.code, 200);
}

// A value that nests deeper than the database allows is refused at the door, so that it never
// reaches the documents other accounts' queries read.
void TestEntreesBornees::valeurEmpoisonneeNeCassePasLesAutres()
{
    const SessionTest b = m_client->inscrire(QStringLiteral("b@boutique.fr"));
    QVERIFY(m_client->creerBoutique(b, QStringLiteral("sb")));
    QByteArray poison = QByteArray(R"({"stringValue":")") + QByteArray(20000, 'x') + R"("})";
    // The 700 wrappers take 30 bytes each, 21,000 in all, around a string of 20,000 characters.
    poison = repeter(R"({"mapValue":{"fields":{"p":)", 700) + poison + repeter("}}}", 700);
    const QByteArray corps =
        R"({"fields":{"nom_enc":{"stringValue":"Boutique s1"},"proprietaire_uid":{"stringValue":")" +
        m_proprietaire.uid.toUtf8() + R"("},"membres_ids":{"arrayValue":{"values":[{"stringValue":")" +
        m_proprietaire.uid.toUtf8() + R"("}]}},"poison":)" + poison + "}}";
    QVERIFY(corps.size() > 21000);
    const ReponseServices ecriture = m_client->envoyer(
        "PATCH", documents + QStringLiteral("/boutiques/s1"), corps,
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_proprietaire.jeton.toUtf8()}});
    QCOMPARE(ecriture.code, 400);
    // The extra braces around collectionId matter: they make "from" an array holding one object.
    // With one pair fewer, the JSON library would build a plain object.
    const JsonTest requete = {{"structuredQuery",
                               {{"from", {{{"collectionId", "boutiques"}}}},
                                {"where",
                                 {{"fieldFilter",
                                   {{"field", {{"fieldPath", "proprietaire_uid"}}},
                                    {"op", "EQUAL"},
                                    {"value", ClientServices::texteRest(b.uid)}}}}}}}};
    const ReponseServices r = m_client->document("POST", QStringLiteral("talvo-dev"),
                                                 QStringLiteral(":runQuery"), b.jeton, requete);
    QCOMPARE(r.code, 200);
    // Account b must find its own shop and nothing else, so the refused write to s1 has not
    // disturbed a query over the same collection.
    QCOMPARE(r.json.size(), 1u);
    QCOMPARE(r.json[0]["document"]["name"].get<std::string>(), racine + "/boutiques/sb");
}

// A request whose header block Qt's parser would drop (losing its Content-Length, so that its body
// would be read as a second request) is refused whole: 431, the connection closed, the body never run.
void TestEntreesBornees::entetesTropGrandsSansSecondeRequete()
{
    // A complete and authorised write, so that it would succeed if the server ever took it for a
    // request of its own. Its success would show as an existing document at clients/cache.
    const QByteArray cachee = requeteHttp("PATCH", documents + QStringLiteral("/boutiques/s1/clients/cache"),
                                          {"Authorization: Bearer " + m_proprietaire.jeton.toUtf8()},
                                          R"({"fields":{"a":{"integerValue":"1"}}})");
    const QByteArray requete = requeteHttp("POST", documents + QStringLiteral(":commit"),
                                           {"X-Remplissage: " + QByteArray(120 * 1024, 'r')}, cachee);
    ConnexionBrute c(port());
    QTRY_VERIFY(c.connectee());
    c.envoyer(requete);
    QTRY_VERIFY(c.fermee);
    QCOMPARE(c.code(), 431);
    QVERIFY(c.recu.contains("INVALID_ARGUMENT"));
    // One status line means one reply: a second would show that the body had been answered as a
    // separate request.
    QCOMPARE(c.recu.count("HTTP/1.1 "), 1);
    const ReponseServices lecture =
        m_client->document("GET", QStringLiteral("talvo-dev"), QStringLiteral("/boutiques/s1/clients/cache"),
                           m_proprietaire.jeton);
    // The document is absent, so the write was not carried out silently either.
    QCOMPARE(lecture.code, 404);
}

void TestEntreesBornees::tramesRefusees_data()
{
    QTest::addColumn<QByteArray>("requete");
    QTest::addColumn<int>("code");
    // Ends after the Host line without the blank line that closes the headers. Each row using it
    // adds its own fields and that final empty line.
    const QByteArray debut = "GET /v1/projects/talvo-dev/databases/(default)/documents/boutiques/s1 "
                             "HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QByteArray champs;
    for (int i = 0; i < 101; ++i)
        champs += "X-Champ-" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("101 champs d'en-tête") << debut + champs + "\r\n" << 431;
    QTest::newRow("nom de champ mal formé") << debut + "Mauvais nom: 1\r\n\r\n" << 400;
    QTest::newRow("ligne sans deux-points") << debut + "sans deux points\r\n\r\n" << 400;
    QTest::newRow("Content-Length contradictoires")
        << debut + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc" << 400;
    // A general integer parser such as QByteArray::toInt accepts "+2" as 2, whereas the header
    // allows digits only.
    QTest::newRow("Content-Length illisible") << debut + "Content-Length: +2\r\n\r\nab" << 400;
    QTest::newRow("Transfer-Encoding") << debut + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n"
                                       << 501;
    // Only the headers are sent. The refusal must come from the announced length, 20,000,000
    // against 10,485,760, without waiting for a body that never arrives.
    QTest::newRow("corps au-delà de 10 Mio") << debut + "Content-Length: 20000000\r\n\r\n" << 400;
    QTest::newRow("ligne de requête de 70 Kio") << "GET /" + QByteArray(70 * 1024, 'a') + " HTTP/1.1\r\n\r\n"
                                                << 431;
}

void TestEntreesBornees::tramesRefusees()
{
    QFETCH(QByteArray, requete);
    QFETCH(int, code);
    ConnexionBrute c(port());
    QTRY_VERIFY(c.connectee());
    c.envoyer(requete);
    // Waiting for the closure first means the whole reply has been received when the code is
    // compared.
    QTRY_VERIFY(c.fermee);
    QCOMPARE(c.code(), code);
    // A well-formed request on a new connection is still served.
    ConnexionBrute suivante(port());
    QTRY_VERIFY(suivante.connectee());
    suivante.envoyer(requeteHttp("GET", documents + QStringLiteral("/boutiques/s1"),
                                 {"Authorization: Bearer " + m_proprietaire.jeton.toUtf8()}, {}));
    // Polled on the status and not on closure, since the server may keep a well-served connection
    // open.
    QTRY_COMPARE(suivante.code(), 200);
}

// Connections that send nothing (raw TCP, a listen WebSocket without its token) are closed after
// the idle delay (2 s here); one that keeps sending requests stays open.
void TestEntreesBornees::connexionsMuettesFermees()
{
    ConnexionBrute muette(port());
    ConnexionBrute entamee(port());
    QTRY_VERIFY(muette.connectee() && entamee.connectee());
    // The request stops in the middle of the Host header, so the server has received bytes but
    // never a complete request. Such a connection must expire like a silent one.
    entamee.envoyer(
        "GET /v1/projects/talvo-dev/databases/(default)/documents/boutiques/s1 HTTP/1.1\r\nHost: 127.");
    auto ecoute = ouvrirEcoute({});
    QVERIFY(!QTest::currentTestFailed());
    // The three delays run in parallel, so the waits overlap. QTRY_VERIFY gives up after 5 s by
    // default, so the idle delay set in init() must stay clearly below that.
    QTRY_VERIFY(muette.fermee);
    QTRY_VERIFY(entamee.fermee);
    QTRY_VERIFY(ecoute->fermee);
    // The listen client is told why before the closure, in an error with no target number.
    QCOMPARE(ecoute->statut(-1), QStringLiteral("UNAUTHENTICATED"));
}

void TestEntreesBornees::messagesAvantAuthentificationPlafonnes()
{
    auto e = ouvrirEcoute({});
    QVERIFY(!QTest::currentTestFailed());
    // The message has the shape of a real token message, but its 200 KiB exceed what the server
    // accepts before authentication. It must be cut off for its size, as the close code below
    // confirms, not answered as a bad token.
    e->envoyer(R"({"type":"jeton","jeton":")" + QByteArray(200 * 1024, 'j') + "\"}");
    QTRY_VERIFY(e->fermee);
    QCOMPARE(e->socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
}

void TestEntreesBornees::ciblesParConnexionPlafonnees()
{
    auto e = ouvrirEcoute(m_proprietaire.jeton);
    QVERIFY(!QTest::currentTestFailed());
    // Targets 1 to 3 fill the places allowed by init(); the fourth is one too many and is refused
    // alone, with the connection and the others kept.
    for (int cible = 1; cible <= 4; ++cible)
        e->envoyer(QByteArray::fromStdString(
            JsonTest{{"type", "ajouter"},
                     {"cible", cible},
                     {"document", racine + "/boutiques/s1/clients/e" + std::to_string(cible)}}
                .dump()));
    QTRY_COMPARE(e->statut(4), QStringLiteral("RESOURCE_EXHAUSTED"));
    QCOMPARE(e->statut(3), QString());
    // First snapshots are read apart: a target removed before its own comes never gets it.
    QTRY_COMPARE(e->nombre("courant"), 3);
    // A removed target frees its place.
    e->envoyer(R"({"type":"retirer","cible":1})");
    e->envoyer(QByteArray::fromStdString(
        JsonTest{{"type", "ajouter"}, {"cible", 5}, {"document", racine + "/boutiques/s1/clients/e5"}}
            .dump()));
    // The count is cumulative: three from the first targets plus one for target 5.
    QTRY_COMPARE(e->nombre("courant"), 4);
    QCOMPARE(e->statut(5), QString());
}

// Runs the tests under a QCoreApplication, which gives the sockets their event loop without
// needing a display. The .moc include below is required because a Q_OBJECT class is defined in
// this .cpp.
QTEST_GUILESS_MAIN(TestEntreesBornees)
#include "test_entrees_bornees.moc"
