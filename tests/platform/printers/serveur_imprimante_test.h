#pragma once

// For tests only: a loopback printer on a free port that records the bytes of each connection.

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class ServeurImprimanteTest final
{
public:
    ServeurImprimanteTest()
    {
        m_serveur.listen(QHostAddress::LocalHost);
        QObject::connect(&m_serveur, &QTcpServer::newConnection, &m_serveur, [this]() {
            while (QTcpSocket* client = m_serveur.nextPendingConnection()) {
                const qsizetype rang = m_recus.size();
                m_recus.append(QByteArray());
                m_fermees.append(false);
                QObject::connect(client, &QTcpSocket::readyRead, client,
                                 [this, client, rang]() { m_recus[rang] += client->readAll(); });
                QObject::connect(client, &QTcpSocket::disconnected, client, [this, client, rang]() {
                    m_recus[rang] += client->readAll();
                    m_fermees[rang] = true;
                });
            }
        });
    }

    QString identifiant() const { return QStringLiteral("127.0.0.1:%1").arg(m_serveur.serverPort()); }
    // The bytes received on each connection, in the order they were accepted.
    const QList<QByteArray>& recus() const { return m_recus; }
    qsizetype fermees() const { return m_fermees.count(true); }

private:
    QTcpServer m_serveur;
    QList<QByteArray> m_recus;
    QList<bool> m_fermees;
};
