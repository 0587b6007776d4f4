#include "backend/http/serveur_tcp_garde.h"

#include <unistd.h>

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>

#include "backend/http/reponse_erreur.h"
#include "backend/http/trame_http.h"

Q_LOGGING_CATEGORY(lcTrame, "talvo.backend.http.trame")

namespace
{

// The guard of one connection, a child of its socket. It reads on the socket's readyRead before
// Qt's HTTP server (avantLecture, connected first) and notes after it what Qt has left unread
// (apresLecture, connected last): the bytes beyond those are the new ones. Qt reads a connection
// only in its readyRead handler and never past the request it is parsing.
class GardeConnexion final : public QObject
{
public:
    GardeConnexion(QTcpSocket* socket, qint64 tailleMaxCorps, int delaiInactiviteMs)
        : QObject(socket)
        , m_socket(socket)
        , m_trame(tailleMaxCorps)
        , m_delai(this) // moves with the socket when a WebSocket goes to another thread
    {
        m_delai.setSingleShot(true);
        m_delai.setInterval(delaiInactiviteMs);
        connect(&m_delai, &QTimer::timeout, this, [this] {
            if (m_socket->bytesToWrite() > 0)
                m_socket->abort();
            else
                m_socket->disconnectFromHost();
        });
        m_delai.start();
    }

    void avantLecture()
    {
        const qint64 disponibles = m_socket->bytesAvailable();
        if (disponibles <= m_nonLus) {
            m_nonLus = disponibles;
            return;
        }
        const QByteArray tampon = m_socket->peek(disponibles);
        const int lues = m_trame.requetesLues();
        if (const auto refus = m_trame.lire(QByteArrayView(tampon).sliced(m_nonLus))) {
            refuser(*refus);
            return;
        }
        m_nonLus = disponibles;
        if (m_trame.estTunnel() || !m_trame.attendEntetes())
            m_delai.stop();
        else if (m_trame.requetesLues() != lues || !m_delai.isActive())
            m_delai.start();
    }

    void apresLecture() { m_nonLus = m_socket->bytesAvailable(); }

private:
    void refuser(const TrameHttp::Refus& refus)
    {
        qCWarning(lcTrame) << "requête refusée" << refus.codeHttp << "de"
                           << m_socket->peerAddress().toString() << ":" << refus.message;
        // Qt's handler, connected to the same signal, must not read these bytes. What the client
        // still sends is read and dropped until the delay ends, so that a client busy sending its
        // body gets to read the answer before the connection closes.
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        connect(m_socket, &QTcpSocket::readyRead, this, &GardeConnexion::jeter);
        jeter();
        const ReponseHttp r =
            reponseErreur(refus.codeHttp == 501 ? CodeStatut::NonImplemente : CodeStatut::ArgumentInvalide,
                          refus.message, refus.codeHttp);
        QByteArray texte = "HTTP/1.1 " + QByteArray::number(refus.codeHttp) + ' ' + refus.raison + "\r\n";
        texte += "Content-Type: " + r.typeContenu + "\r\n";
        texte += "Content-Length: " + QByteArray::number(r.corps.size()) + "\r\n";
        texte += "Connection: close\r\n\r\n" + r.corps;
        m_socket->write(texte);
        m_delai.start();
    }

    void jeter()
    {
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        m_socket->skip(m_socket->bytesAvailable());
    }

    QTcpSocket* m_socket;
    TrameHttp m_trame;
    QTimer m_delai;
    qint64 m_nonLus = 0; // bytes already read here that Qt has not read yet
};

} // namespace

ServeurTcpGarde::ServeurTcpGarde(qint64 tailleMaxCorps, int delaiInactiviteMs, QObject* parent)
    : QTcpServer(parent)
    , m_tailleMaxCorps(tailleMaxCorps)
    , m_delaiInactiviteMs(delaiInactiviteMs)
{
}

bool ServeurTcpGarde::partagerEcoute(qintptr descripteurEcoute)
{
    const int copie = ::dup(static_cast<int>(descripteurEcoute));
    if (copie < 0)
        return false;
    if (!setSocketDescriptor(copie)) {
        ::close(copie);
        return false;
    }
    pauseAccepting();
    return true;
}

void ServeurTcpGarde::accueillir(qintptr descripteur)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descripteur)) {
        delete socket;
        return;
    }
    // An answer goes out in several writes (head, body, chunks): without this, each write after the
    // first waits for the peer's delayed acknowledgement (up to 40 ms on Linux).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto* garde = new GardeConnexion(socket, m_tailleMaxCorps, m_delaiInactiviteMs);
    connect(socket, &QTcpSocket::readyRead, garde, &GardeConnexion::avantLecture);
    // The HTTP server takes the socket and connects its own handler as the pending connection is
    // announced, before this returns.
    addPendingConnection(socket);
    pauseAccepting(); // taking the socket resumed it
    if (hasPendingConnections()) {
        qCCritical(lcTrame)
            << "connexion non prise par le serveur HTTP : fermée, la garde ne pourrait pas la suivre";
        socket->abort();
        return;
    }
    connect(socket, &QTcpSocket::readyRead, garde, &GardeConnexion::apresLecture);
}
