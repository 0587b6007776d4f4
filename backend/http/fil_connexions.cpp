#include "backend/http/fil_connexions.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

#include "backend/http/reponse_differee.h"
#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"
#include "backend/http/serveur_http.h"
#include "backend/http/serveur_tcp_garde.h"

namespace
{

// Qt's HTTP parser of one I/O thread, built and destroyed on it.
class ConnexionsHttp final : public QAbstractHttpServer
{
public:
    ConnexionsHttp(ServeurHttp& serveur, qintptr ecoute, qint64 tailleMaxCorps, int delaiInactiviteMs)
        : m_serveur(serveur)
        , m_garde(new ServeurTcpGarde(tailleMaxCorps, delaiInactiviteMs, this))
    {
        m_garde->partagerEcoute(ecoute);
        bind(m_garde);
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
            while (hasPendingWebSocketConnections()) {
                std::unique_ptr<QWebSocket> socket = avecSaConnexion(nextPendingWebSocketConnection());
                auto recus = std::make_shared<RecusAvantEcoute>();
                QWebSocket* s = socket.get();
                recus->connexions = {
                    connect(s, &QWebSocket::textMessageReceived, s,
                            [recus](const QString& message) { recus->messages.append(message); }),
                    connect(s, &QWebSocket::disconnected, s, [recus] { recus->ferme = true; })};
                // Qt's handshake has steps still queued here that read the connection: it leaves
                // after them.
                QMetaObject::invokeMethod(
                    this,
                    [this, socket = std::move(socket), recus]() mutable {
                        m_serveur.accueillirEcoute(std::move(socket), std::move(recus));
                    },
                    Qt::QueuedConnection);
            }
        });
    }

    ServeurTcpGarde* garde() const { return m_garde; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        RequeteHttp requete = RequeteHttp::depuis(request);
        // Qt upgrades the connection when this gives true without writing.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            if (!m_serveur.estEcoute(requete))
                return false;
            m_montees.append(socket);
            return true;
        }
        m_serveur.recevoir(std::move(requete), makeResponder(request, socket), socket, this);
        return true;
    }

    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        ecrireReponse(responder, reponseErreur(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue.")));
    }

private:
    // The WebSocket owns its TCP connection from now on, so that they leave this thread together: Qt
    // leaves the connection where it was, which the WebSocket does not tell but by its peer.
    std::unique_ptr<QWebSocket> avecSaConnexion(std::unique_ptr<QWebSocket> socket)
    {
        m_montees.removeAll(nullptr);
        for (qsizetype i = 0; i < m_montees.size(); ++i) {
            QTcpSocket* tcp = m_montees[i];
            if (tcp->peerPort() == socket->peerPort() && tcp->peerAddress() == socket->peerAddress()) {
                tcp->setParent(socket.get());
                m_montees.removeAt(i);
                break;
            }
        }
        return socket;
    }

    ServeurHttp& m_serveur;
    ServeurTcpGarde* m_garde;              // a child
    QList<QPointer<QTcpSocket>> m_montees; // upgrades whose WebSocket has not come yet
};

} // namespace

FilConnexions::FilConnexions(ServeurHttp& serveur,
                             qintptr ecoute,
                             qint64 tailleMaxCorps,
                             int delaiInactiviteMs)
    : m_serveur(serveur)
    , m_ecoute(ecoute)
    , m_tailleMaxCorps(tailleMaxCorps)
    , m_delaiInactiviteMs(delaiInactiviteMs)
{
    setObjectName(QStringLiteral("talvo-connexions"));
    start();
    m_pret.acquire(); // run has built its objects
}

FilConnexions::~FilConnexions()
{
    // Queued behind the sockets handed over before, which are thus taken and closed with the others.
    QMetaObject::invokeMethod(
        m_garde, [this] { quit(); }, Qt::QueuedConnection);
    wait();
}

void FilConnexions::accueillir(qintptr descripteur)
{
    QMetaObject::invokeMethod(
        m_garde, [garde = m_garde, descripteur] { garde->accueillir(descripteur); }, Qt::QueuedConnection);
}

void FilConnexions::run()
{
    ConnexionsHttp http(m_serveur, m_ecoute, m_tailleMaxCorps, m_delaiInactiviteMs);
    m_garde = http.garde();
    m_pret.release();
    exec();
}
