#include "backend/http/reponse_differee.h"

#include <exception>
#include <utility>

#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"

namespace
{

struct EnvoiInterrompu {
};

void ecrireEntier(QHttpServerResponder& responder, const ReponseHttp& reponse, const QByteArray& corps)
{
    responder.write(corps, {{"Content-Type", reponse.typeContenu}},
                    static_cast<QHttpServerResponder::StatusCode>(reponse.code));
    // Sent now rather than at the socket's next write notification: one turn of the loop less per
    // answer on the server's thread.
    responder.socket()->flush();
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
            commencerMorceaux(m_responder, m_reponse);
            m_commence = true;
        }
        ecrireMorceau(m_responder, corps);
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
        terminerMorceaux(m_responder);
    }

private:
    QHttpServerResponder& m_responder;
    const ReponseHttp& m_reponse;
    bool m_commence = false;
};

} // namespace

void commencerMorceaux(QHttpServerResponder& responder, const ReponseHttp& reponse)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reponse.code));
    responder.writeHeaders({{"Content-Type", reponse.typeContenu}, {"Transfer-Encoding", "chunked"}});
}

void ecrireMorceau(QHttpServerResponder& responder, const QByteArray& morceau)
{
    if (!morceau.isEmpty())
        responder.writeBody(QByteArray::number(morceau.size(), 16) + "\r\n" + morceau + "\r\n");
}

void terminerMorceaux(QHttpServerResponder& responder)
{
    responder.writeBody(QByteArrayLiteral("0\r\n\r\n"));
}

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
