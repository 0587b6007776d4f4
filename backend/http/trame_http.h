#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Follows the bytes that a client sends on one HTTP/1.1 connection, request after request, as Qt's
// HTTP server will read them (request line, header block, a body of Content-Length bytes), and
// refuses what that server would misread. Qt 6.4 drops every header of a block it cannot parse
// (too many fields, a malformed name, an oversized field), after which the body is read as the next
// request; so a block is refused here before Qt has read its end. A Transfer-Encoding is refused
// (Qt's chunked reader frames loosely), and so are conflicting or malformed Content-Length fields.
// A body over the size limit is refused as soon as its Content-Length is read.
// After a WebSocket upgrade the bytes are no longer HTTP and are let through.
class TrameHttp final
{
public:
    static constexpr qsizetype tailleMaxEntetes = 64 * 1024; // request line and header block
    static constexpr int champsMaxEntetes = 100;             // as Qt's header parser

    struct Refus {
        int codeHttp = 400;
        QByteArray raison; // the status line's reason phrase
        QString message;
    };

    explicit TrameHttp(qint64 tailleMaxCorps);

    // Reads bytes that follow those already read; gives the refusal of the request they belong to.
    // Once a refusal is given, the connection must be closed and nothing more read.
    std::optional<Refus> lire(QByteArrayView octets);

    // Between two requests or inside a request line or header block.
    bool attendEntetes() const { return m_etat == Etat::LigneRequete || m_etat == Etat::Entetes; }
    bool estTunnel() const { return m_etat == Etat::Tunnel; }
    // How many requests have been read whole.
    int requetesLues() const { return m_requetesLues; }

private:
    enum class Etat { LigneRequete, Entetes, Corps, Tunnel };

    std::optional<Refus> finirEntetes();
    void finirRequete();

    qint64 m_tailleMaxCorps;
    Etat m_etat = Etat::LigneRequete;
    qsizetype m_tailleEntetes = 0; // of the current request line and header block
    bool m_ligneCommencee = false;
    QByteArray m_bloc; // the header block read so far
    qint64 m_resteCorps = 0;
    int m_requetesLues = 0;
};
