/*
 * Relays bytes both ways between each client and its own upstream socket, and cuts the client when
 * an answer chosen for loss comes back.
 */
#include "proxy_coupure.h"

#include <QPointer>
#include <QTcpSocket>

ProxyCoupure::ProxyCoupure(const QUrl& cible)
    : m_cible(cible)
{
    m_serveur.listen(QHostAddress::LocalHost, 0);
    connect(&m_serveur, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_serveur.nextPendingConnection())
            relier(client);
    });
}

QString ProxyCoupure::racine() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_serveur.serverPort());
}

void ProxyCoupure::relier(QTcpSocket* client)
{
    // Parented to the client, so deleting the client after its disconnection also frees the
    // upstream socket.
    auto* amont = new QTcpSocket(client);
    // Shared by the two lambdas of one connection: the request side sets it and the answer side
    // reads it.
    auto couper = std::make_shared<bool>(false);
    amont->connectToHost(m_cible.host(), static_cast<quint16>(m_cible.port()));
    connect(client, &QTcpSocket::readyRead, amont, [this, client, amont, couper] {
        const QByteArray donnees = client->readAll();
        if (donnees.contains(":commit "))
            ++m_commits;
        if (donnees.contains(m_marque)) {
            if (m_aPerdre > 0) {
                --m_aPerdre;
                *couper = true;
            }
        }
        // Forwarded even when marked, so the backend still carries out the request whose answer
        // will be lost.
        amont->write(donnees);
    });
    connect(amont, &QTcpSocket::readyRead, client, [client, amont, couper] {
        const QByteArray donnees = amont->readAll();
        if (*couper) {
            // The first bytes of the answer trigger the cut, and none of them reach the client.
            client->abort();
            return;
        }
        client->write(donnees);
    });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(amont, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
}
