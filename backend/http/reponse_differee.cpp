#include "backend/http/reponse_differee.h"

#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"

#include <exception>
#include <utility>

void ecrireReponse(QHttpServerResponder& responder, const ReponseHttp& reponse)
{
    responder.write(reponse.corps, {{"Content-Type", reponse.typeContenu}},
        static_cast<QHttpServerResponder::StatusCode>(reponse.code));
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
