#pragma once

#include <QTcpServer>

// The TCP server under the backend's HTTP server. Each connection it accepts is guarded before Qt's
// HTTP server reads it: the bytes go through TrameHttp first, and a request it refuses is answered
// at once and the connection closed, so that none of its bytes reach Qt's parser. A connection that
// has not sent a whole header block within delaiInactiviteMs of its opening or of the end of its
// last request is closed.
class ServeurTcpGarde final : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServeurTcpGarde)

public:
    ServeurTcpGarde(qint64 tailleMaxCorps, int delaiInactiviteMs, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descripteur) override;

private:
    qint64 m_tailleMaxCorps;
    int m_delaiInactiviteMs;
};
