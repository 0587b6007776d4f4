#pragma once

#include <QTcpServer>

// The TCP server under the HTTP parser of one I/O thread (FilConnexions): it takes the sockets that the
// accept loop accepted for it, on its thread. Each connection is guarded before Qt's HTTP server
// reads it: the bytes go through TrameHttp first, and a request it refuses is answered
// at once and the connection closed, so that none of its bytes reach Qt's parser. A connection that
// has not sent a whole header block within delaiInactiviteMs of its opening or of the end of its
// last request is closed.
class ServeurTcpGarde final : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServeurTcpGarde)

public:
    ServeurTcpGarde(qint64 tailleMaxCorps, int delaiInactiviteMs, QObject* parent = nullptr);

    // Qt's HTTP server takes the connections of a listening server only: this one listens on a copy
    // of the accept loop's socket, and never accepts there. False when it cannot.
    bool partagerEcoute(qintptr descripteurEcoute);
    // On this object's thread: the socket accepted elsewhere.
    void accueillir(qintptr descripteur);

private:
    qint64 m_tailleMaxCorps;
    int m_delaiInactiviteMs;
};
