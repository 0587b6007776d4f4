/*
 * Plays a scripted loopback server against the HTTP client, and tests the response parser and the
 * request text apart from any socket. The server runs in the test's own event loop, so each
 * exchange advances only while the test waits on a task. Its script sees every complete request
 * and picks the answer, while public counters record connections and requests for the assertions.
 * Parser cases are rows of raw bytes with the expected state, fed through the same table-driven
 * check.
 */
#include <functional>
#include <vector>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "platform/cloud/client_http.h"
#include "platform/cloud/lecteur_reponse_http.h"
#include "tests/platform/attente_erreur.h"

using Etat = LecteurReponseHttp::Etat;

namespace
{

// A loopback HTTP server whose answer to each request is scripted: the bytes to send back, or none
// (an empty text) to close the connection without answering, or to keep silent when silencieux.
class ServeurScripte final : public QObject
{
    Q_OBJECT

public:
    using Script = std::function<QByteArray(const QByteArray& requete)>;

    // Each accepted socket gets two handlers: one keeps the count of open connections right, the
    // other passes incoming bytes to lire(), which cuts them into requests and asks the script for
    // an answer.
    explicit ServeurScripte(Script script)
        : m_script(std::move(script))
    {
        // Port 0 lets the system choose a free port, which url() then reads back, so servers in
        // one run don't collide.
        m_serveur.listen(QHostAddress::LocalHost, 0);
        connect(&m_serveur, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several queued connections, so the queue is drained here.
            while (QTcpSocket* s = m_serveur.nextPendingConnection()) {
                s->setParent(this);
                ++connexions;
                ++ouvertes;
                // The peak is taken on arrival, the one moment the open count can rise.
                ouvertesMax = qMax(ouvertesMax, ouvertes);
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    --ouvertes;
                    // Deferred because this runs inside a signal of the same socket; deleting it
                    // on the spot would pull it from under its own emitter.
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s] { lire(s); });
            }
        });
    }

    // Valid only once the constructor has listened, since the port is unknown before that.
    QUrl url(const QString& chemin = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_serveur.serverPort()).arg(chemin));
    }

    int connexions = 0;
    int ouvertes = 0;
    int ouvertesMax = 0;
    bool silencieux = false;
    // Whole requests, head and body, in the order they were completed across all connections.
    QList<QByteArray> requetes;
    // Answers held back until relacher(), to have several requests in flight at once.
    bool retenir = false;

    void relacher()
    {
        // Cleared first, so requests arriving after the release are answered at once. A held
        // socket may have been deleted meanwhile; its QPointer is then null and the answer is
        // dropped.
        retenir = false;
        for (const auto& [socket, reponse] : std::as_const(m_retenues))
            if (socket)
                socket->write(reponse);
        m_retenues.clear();
    }

private:
    // Adds the new bytes to the socket's own buffer and takes out every complete request. A
    // request cut across several reads stays in the buffer until the rest arrives.
    void lire(QTcpSocket* s)
    {
        QByteArray& tampon = m_tampons[s];
        tampon += s->readAll();
        // One read can bring more than one request, so the loop goes on until the buffer holds no
        // complete one.
        for (;;) {
            const qsizetype fin = tampon.indexOf("\r\n\r\n");
            if (fin < 0)
                return;
            // A request without a Content-Length is taken to have no body.
            qsizetype longueur = 0;
            // Searched in a lowercase copy, so the header's case doesn't matter; offsets stay the
            // same in both texts. The 16 below is the length of the searched words, colon and
            // space included.
            const qsizetype l = tampon.toLower().indexOf("content-length: ");
            // A match past the blank line belongs to a body or to a following request, not to this
            // head.
            if (l >= 0 && l < fin)
                longueur = tampon.mid(l + 16, tampon.indexOf("\r\n", l) - l - 16).toLongLong();
            // With the blank line at offset 60 and a length of 2, the request is complete at 60 +
            // 4 + 2 = 66 bytes.
            if (tampon.size() < fin + 4 + longueur)
                return;
            const QByteArray requete = tampon.left(fin + 4 + longueur);
            tampon.remove(0, requete.size());
            requetes.append(requete);
            const QByteArray reponse = m_script(requete);
            if (reponse.isEmpty()) {
                if (!silencieux)
                    s->disconnectFromHost();
            } else if (retenir) {
                // Held with a QPointer, since the client may close the connection before
                // relacher().
                m_retenues.append({QPointer<QTcpSocket>(s), reponse});
            } else {
                s->write(reponse);
            }
        }
    }

    Script m_script;
    QTcpServer m_serveur;
    QHash<QTcpSocket*, QByteArray> m_tampons;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_retenues;
};

// Builds a 200 answer whose length is counted from the body. Each extra header must bring its own
// line ending, because the blank line follows directly.
QByteArray reponse(const QByteArray& corps, const QByteArray& entetes = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(corps.size()) + "\r\n" + entetes +
           "\r\n" + corps;
}

} // namespace

class TestClientHttp : public QObject
{
    Q_OBJECT

private slots:
    void lecteur_data();
    void lecteur();
    void requete();
    void connexionGardee();
    void fermetureDuServeur();
    void echecs();
    void sixConnexionsAuPlus();
};

// Each row gives the bytes received, whether the request allows no body, whether the peer then
// closes, and what the parser must report. States travel as int so that QCOMPARE can print them.
void TestClientHttp::lecteur_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<bool>("sansCorps");
    QTest::addColumn<bool>("fin"); // the peer closes after the bytes
    QTest::addColumn<int>("etat");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<bool>("garder");

    const auto complete = int(Etat::complete);
    QTest::newRow("longueur") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde") << false
                              << false << complete << 200 << QByteArray("abcde") << true;
    QTest::newRow("en-têtes sans casse, sans raison")
        << QByteArray("HTTP/1.1 404\r\ncontent-LENGTH:2\r\n\r\n{}") << false << false << complete << 404
        << QByteArray("{}") << true;
    // The size line "3;x=y" counts 3 bytes and its extension is ignored; "A" is hexadecimal for
    // 10. The body is thus 3 + 10 = 13 bytes, and the trailer X-Fin stays out of it.
    QTest::newRow("morceaux, extension et suite")
        << QByteArray(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n"
               "0\r\nX-Fin: 1\r\n\r\n")
        << false << false << complete << 200 << QByteArray("abc0123456789") << true;
    // The interim answer is skipped whole, so the code reported is 201 and not 100.
    QTest::newRow("réponse intermédiaire 100")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx")
        << false << false << complete << 201 << QByteArray("x") << true;
    QTest::newRow("HTTP/1.0 sans keep-alive")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx") << false << false << complete << 200
        << QByteArray("x") << false;
    QTest::newRow("Connection: close")
        << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n") << false << false
        << complete << 200 << QByteArray() << false;
    // With neither a length nor chunks, only the close marks the end of the body. The next row has
    // the same bytes without the close and must stay in progress.
    QTest::newRow("jusqu'à la fin") << QByteArray("HTTP/1.1 200 OK\r\n\r\nabc") << false << true << complete
                                    << 200 << QByteArray("abc") << false;
    QTest::newRow("jusqu'à la fin, encore ouverte")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\nabc") << false << false << int(Etat::enCours) << 200
        << QByteArray("abc") << false;
    QTest::newRow("204 sans corps") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << false
                                    << complete << 204 << QByteArray() << true;
    // The length announces 10 bytes, but a reader told to expect no body is complete at the blank
    // line and keeps the connection.
    QTest::newRow("HEAD") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n") << true << false
                          << complete << 200 << QByteArray() << true;
    // Only 3 of the 10 announced bytes came, so the close must not turn the answer into a complete
    // one.
    QTest::newRow("coupée avant la fin du corps")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc") << false << true
        << int(Etat::enCours) << 200 << QByteArray("abc") << false;
    // The answer is complete with "x", but the stray "y" belongs to no request, so the connection
    // may not be reused.
    QTest::newRow("octets après la réponse") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxy")
                                             << false << false << complete << 200 << QByteArray("x") << false;
    // The code stays 0 because no status line was accepted; the later invalid rows keep 200, their
    // status line having been read.
    QTest::newRow("ligne d'état invalide") << QByteArray("HTTX/1.1 200 OK\r\n\r\n") << false << false
                                           << int(Etat::invalide) << 0 << QByteArray() << false;
    QTest::newRow("longueurs contradictoires")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxy") << false << false
        << int(Etat::invalide) << 200 << QByteArray() << false;
    QTest::newRow("longueur négative") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false
                                       << false << int(Etat::invalide) << 200 << QByteArray() << false;
    QTest::newRow("taille de morceau invalide")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false << false
        << int(Etat::invalide) << 200 << QByteArray() << false;
    // The chunk of size 1 takes "x"; "y" then stands where the line ending must be. The byte
    // already taken remains in the body.
    QTest::newRow("morceau mal terminé")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nxy\r\n") << false << false
        << int(Etat::invalide) << 200 << QByteArray("x") << false;
}

void TestClientHttp::lecteur()
{
    QFETCH(QByteArray, octets);
    QFETCH(bool, sansCorps);
    QFETCH(bool, fin);
    QFETCH(int, etat);
    QFETCH(int, code);
    QFETCH(QByteArray, corps);
    QFETCH(bool, garder);
    // The same answer read whole, then byte by byte: where the bytes are cut must not matter.
    for (const qsizetype pas : {octets.size(), qsizetype(1)}) {
        LecteurReponseHttp l(sansCorps);
        // The last slice is cut to what remains. With the full size as step the loop runs once.
        for (qsizetype i = 0; i < octets.size(); i += pas)
            l.lire(QByteArrayView(octets).sliced(i, qMin(pas, octets.size() - i)));
        if (fin)
            l.finConnexion();
        QCOMPARE(int(l.etat()), etat);
        QCOMPARE(l.code(), code);
        QCOMPARE(l.corps(), corps);
        QCOMPARE(l.garderConnexion(), garder);
    }
}

// Checks the exact bytes of a request, since header order and line endings are part of what is
// compared.
void TestClientHttp::requete()
{
    const QByteArray texte = texteRequeteHttp(
        "POST", QUrl(QStringLiteral("http://127.0.0.1:8080/v1/a%20b:runQuery?x=1&y=%C3%A9")), QByteArray(),
        {{"Authorization", "Bearer a\r\nX-Injecte: 1"}, {"Content-Length", "99"}, {"Host", "ailleurs"}});
    // Percent escapes pass through unchanged. The carriage return and line feed in the header
    // value each become a space, so the value can't start a header of its own. The caller's Host
    // and Content-Length give way to computed ones, and an empty POST still states a length of 0.
    QCOMPARE(texte, QByteArray("POST /v1/a%20b:runQuery?x=1&y=%C3%A9 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                               "Authorization: Bearer a  X-Injecte: 1\r\nContent-Length: 0\r\n\r\n"));
    // A GET without a body states no length, and the IPv6 address keeps its brackets in Host.
    QCOMPARE(texteRequeteHttp("GET", QUrl(QStringLiteral("http://[::1]/")), {}, {}),
             QByteArray("GET / HTTP/1.1\r\nHost: [::1]\r\n\r\n"));
}

void TestClientHttp::connexionGardee()
{
    // The body echoes the request's method, which ties each answer to its request.
    ServeurScripte serveur([](const QByteArray& r) { return reponse(r.left(r.indexOf(' '))); });
    ClientHttp client;
    for (const QByteArray methode : {"GET", "POST", "DELETE"}) {
        const ResultatHttp r = attendre(client.envoyer(methode, serveur.url(), "{}", {}, 5000));
        QCOMPARE(int(r.echec), int(EchecHttp::aucun));
        QCOMPARE(r.codeHttp, 200);
        QCOMPARE(r.corps, methode);
    }
    // Each request was awaited before the next, so the connection was idle again and could serve
    // all three.
    QCOMPARE(serveur.connexions, 1);
    QVERIFY(serveur.requetes.last().endsWith("Content-Length: 2\r\n\r\n{}"));
}

void TestClientHttp::fermetureDuServeur()
{
    // The server closes the kept connection after each answer, at once or with the next request unread.
    int numero = 0;
    ServeurScripte serveur([&numero](const QByteArray&) {
        // Request 1 is answered, request 2 gets a close, and its resend arrives as request 3 and
        // is answered. That makes 3 requests over 2 connections.
        ++numero;
        return numero % 2 ? reponse("ok") : QByteArray();
    });
    ClientHttp client;
    QCOMPARE(attendre(client.envoyer("GET", serveur.url(), {}, {}, 5000)).corps, QByteArray("ok"));
    // Closed on the second request before any answer: sent again on a new connection.
    const ResultatHttp r = attendre(client.envoyer("POST", serveur.url(), "x", {}, 5000));
    QCOMPARE(int(r.echec), int(EchecHttp::aucun));
    QCOMPARE(r.corps, QByteArray("ok"));
    QCOMPARE(serveur.connexions, 2);
    QCOMPARE(numero, 3);

    // "Connection: close" is obeyed: the next request opens a new connection.
    ServeurScripte fermant([](const QByteArray&) { return reponse("f", "Connection: close\r\n"); });
    attendre(client.envoyer("GET", fermant.url(), {}, {}, 5000));
    attendre(client.envoyer("GET", fermant.url(), {}, {}, 5000));
    QCOMPARE(fermant.connexions, 2);
}

void TestClientHttp::echecs()
{
    ClientHttp client;
    // Nothing listens on the port.
    quint16 port = 0;
    {
        // Listening and then closing yields a port number that was free a moment ago, so the
        // connection is refused.
        QTcpServer libre;
        libre.listen(QHostAddress::LocalHost, 0);
        port = libre.serverPort();
    }
    const ResultatHttp refusee = attendre(
        client.envoyer("POST", QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), "x", {}, 5000));
    QCOMPARE(int(refusee.echec), int(EchecHttp::nonParvenue));
    QCOMPARE(refusee.codeHttp, 0);

    // Accepted, never answered.
    ServeurScripte muet([](const QByteArray&) { return QByteArray(); });
    // Without this flag the empty answer would close the connection; here only the 200 ms limit
    // can end the request.
    muet.silencieux = true;
    const ResultatHttp delai = attendre(client.envoyer("GET", muet.url(), {}, {}, 200));
    QCOMPARE(int(delai.echec), int(EchecHttp::delai));
    QCOMPARE(delai.raison, QStringLiteral("délai dépassé"));

    // Always closed before answering: sent twice, then a failure that may have reached the server.
    ServeurScripte coupant([](const QByteArray&) { return QByteArray(); });
    const ResultatHttp coupee = attendre(client.envoyer("POST", coupant.url(), "x", {}, 5000));
    QCOMPARE(int(coupee.echec), int(EchecHttp::interrompue));
    QCOMPARE(coupant.requetes.size(), 2);

    // Not HTTP.
    ServeurScripte bavard([](const QByteArray&) { return QByteArray("SSH-2.0-x\r\n\r\n"); });
    QCOMPARE(int(attendre(client.envoyer("GET", bavard.url(), {}, {}, 5000)).echec),
             int(EchecHttp::interrompue));
}

// Starts nine requests at once while the server withholds its answers, which shows how many
// connections the client opens before it makes requests wait.
void TestClientHttp::sixConnexionsAuPlus()
{
    ServeurScripte serveur([](const QByteArray& r) { return reponse(r.mid(r.indexOf("\r\n\r\n") + 4)); });
    serveur.retenir = true;
    ClientHttp client;
    // QCoro tasks start when created, so all nine are under way before the first is awaited; the
    // vector keeps them alive.
    std::vector<QCoro::Task<ResultatHttp>> envois;
    for (int i = 0; i < 9; ++i)
        envois.push_back(client.envoyer("POST", serveur.url(), QByteArray::number(i), {}, 5000));
    // Waiting for the full count before releasing matters: answers sent earlier would free
    // connections and hide the limit.
    QTRY_COMPARE(serveur.requetes.size(), ClientHttp::connexionsParServeur);
    serveur.relacher();
    // Each body is the request's own number, so answers handed to the wrong caller would show.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(attendre(std::move(envois[i])).corps, QByteArray::number(i));
    QCOMPARE(serveur.ouvertesMax, ClientHttp::connexionsParServeur);
    // The total equals the peak, so the waiting requests went out over connections already open.
    QCOMPARE(serveur.connexions, ClientHttp::connexionsParServeur);
}

QTEST_GUILESS_MAIN(TestClientHttp)
#include "test_client_http.moc"
