#include "backend/http/reponse_differee.h"

#include <exception>
#include <utility>

#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"

namespace
{

// A produced body is sent whole while it stays under this size, else in chunks of about this size.
constexpr qsizetype tailleMorceau = 256 * 1024;
// Chunks wait in the socket while the peer reads: at most this many bytes, for at most this long.
constexpr qint64 enAttenteMax = 4 * 1024 * 1024;
constexpr int attenteMaxMs = 30'000;

struct EnvoiInterrompu {
};

void ecrireEntier(QHttpServerResponder& responder, const ReponseHttp& reponse, const QByteArray& corps)
{
    responder.write(corps, {{"Content-Type", reponse.typeContenu}},
                    static_cast<QHttpServerResponder::StatusCode>(reponse.code));
}

class EnvoiMorceaux
{
public:
    EnvoiMorceaux(QHttpServerResponder& responder, const ReponseHttp& reponse)
        : m_responder(responder)
        , m_reponse(reponse)
    {
    }

    bool commence() const { return m_commence; }

    void envoyer(QByteArray& corps, bool tout)
    {
        if (corps.size() < tailleMorceau && !tout)
            return;
        if (!m_commence) {
            m_responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(m_reponse.code));
            m_responder.writeHeaders(
                {{"Content-Type", m_reponse.typeContenu}, {"Transfer-Encoding", "chunked"}});
            m_commence = true;
        }
        if (!corps.isEmpty())
            m_responder.writeBody(QByteArray::number(corps.size(), 16) + "\r\n" + corps + "\r\n");
        corps.clear();
        QTcpSocket* socket = m_responder.socket();
        socket->flush();
        while (socket->bytesToWrite() > enAttenteMax)
            if (!socket->waitForBytesWritten(attenteMaxMs))
                throw EnvoiInterrompu{};
    }

    void terminer(QByteArray& corps)
    {
        envoyer(corps, true);
        m_responder.writeBody(QByteArrayLiteral("0\r\n\r\n"));
    }

private:
    QHttpServerResponder& m_responder;
    const ReponseHttp& m_reponse;
    bool m_commence = false;
};

} // namespace

void ecrireReponse(QHttpServerResponder& responder, const ReponseHttp& reponse)
{
    if (!reponse.production) {
        ecrireEntier(responder, reponse, reponse.corps);
        return;
    }
    EnvoiMorceaux envoi(responder, reponse);
    QByteArray corps = reponse.corps;
    try {
        reponse.production(corps, [&] { envoi.envoyer(corps, false); });
    } catch (...) {
        if (envoi.commence())
            responder.socket()->abort();
        else
            ecrireReponse(responder, reponsePourException(std::current_exception()));
        return;
    }
    if (envoi.commence())
        envoi.terminer(corps);
    else
        ecrireEntier(responder, reponse, corps);
}

ReponseDifferee::ReponseDifferee(QHttpServerResponder responder, QTcpSocket* socket)
    : m_responder(std::move(responder))
    , m_socket(socket)
{
}

void ReponseDifferee::envoyer(const ReponseHttp& reponse)
{
    if (m_socket && m_socket->isOpen())
        ecrireReponse(m_responder, reponse);
}

QCoro::Task<> repondrePlusTard(QCoro::Task<ReponseHttp> tache, ReponseDifferee reponse)
{
    ReponseHttp r;
    try {
        r = co_await std::move(tache);
    } catch (...) {
        r = reponsePourException(std::current_exception());
    }
    reponse.envoyer(r);
}
