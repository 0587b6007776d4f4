/*
 * Accepts loopback connections, gathers each request until its announced body is complete, records
 * it, then answers, cuts or holds the connection according to the flags.
 */
#include "capture_requetes.h"

#include <QTcpSocket>

CaptureRequetes::CaptureRequetes(int code, QByteArray reponse)
    : m_code(code)
    , m_reponse(std::move(reponse))
{
    // Port 0 lets the system choose a free port, which racine reads back.
    m_serveur.listen(QHostAddress::LocalHost, 0);
    connect(&m_serveur, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_serveur.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { lire(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString CaptureRequetes::racine() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_serveur.serverPort());
}

void CaptureRequetes::lire(QTcpSocket* socket)
{
    // A request may arrive in several pieces, so the bytes received so far are kept on the socket
    // itself.
    QByteArray recu = socket->property("recu").toByteArray() + socket->readAll();
    socket->setProperty("recu", recu);
    const qsizetype finEntetes = recu.indexOf("\r\n\r\n");
    if (finEntetes < 0)
        return;
    qsizetype longueur = 0;
    for (const QByteArray& ligne : recu.left(finEntetes).split('\n'))
        if (ligne.toLower().startsWith("content-length:"))
            longueur = ligne.mid(15).trimmed().toLongLong();
    // With the headers ending at offset 80 and a length of 20, the request is complete from 104
    // bytes on, the 4 being the blank-line separator.
    if (recu.size() < finEntetes + 4 + longueur)
        return;
    // Recorded before the flags are tested, so cut and held requests are listed too.
    m_requetes.push_back({recu.left(recu.indexOf("\r\n")), recu.mid(finEntetes + 4, longueur)});
    if (m_couper) {
        socket->abort();
        return;
    }
    if (m_garder)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(m_code) +
                  " OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(m_reponse.size()) + "\r\nConnection: close\r\n\r\n" + m_reponse);
    socket->disconnectFromHost();
}
