#pragma once

#include <QString>

// A loopback TCP port that refuses every connection while this object lives: its socket is bound and
// never listens, so no other program takes the port meanwhile (one freed after a listen may go to a
// test running beside).
class PortFerme
{
public:
    PortFerme();
    ~PortFerme();
    PortFerme(const PortFerme&) = delete;
    PortFerme& operator=(const PortFerme&) = delete;

    quint16 numero() const { return m_numero; }
    QString adresse() const { return QStringLiteral("127.0.0.1:%1").arg(m_numero); } // "127.0.0.1:port"

private:
    int m_socket = -1;
    quint16 m_numero = 0;
};
