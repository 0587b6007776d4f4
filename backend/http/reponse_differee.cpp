/*
 * Writes an answer on its responder, whole through ecrireReponse or in chunked framing through
 * commencerMorceaux, ecrireMorceau and terminerMorceaux in that order, and turns the outcome of a
 * deferred task into an answer. The writing functions use the responder directly, whereas
 * repondrePlusTard goes through its SortieReponse, wherever the task resumes.
 */
#include "backend/http/reponse_differee.h"

#include <exception>
#include <utility>

#include <QHttpServerResponder>
#include <QTcpSocket>

#include "backend/http/remise_reponse.h"
#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"

void commencerMorceaux(QHttpServerResponder& responder, const ReponseHttp& reponse)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reponse.code));
    responder.writeHeaders({{"Content-Type", reponse.typeContenu}, {"Transfer-Encoding", "chunked"}});
}

void ecrireMorceau(QHttpServerResponder& responder, const QByteArray& morceau)
{
    // A chunk of size 0 would end the body early, so an empty piece writes nothing. The size line
    // is hexadecimal: 262144 bytes are announced as 40000.
    if (!morceau.isEmpty())
        responder.writeBody(QByteArray::number(morceau.size(), 16) + "\r\n" + morceau + "\r\n");
}

void terminerMorceaux(QHttpServerResponder& responder)
{
    responder.writeBody(QByteArrayLiteral("0\r\n\r\n"));
}

void ecrireReponse(QHttpServerResponder& responder, const ReponseHttp& reponse)
{
    Q_ASSERT(!reponse.production);
    responder.write(reponse.corps, {{"Content-Type", reponse.typeContenu}},
                    static_cast<QHttpServerResponder::StatusCode>(reponse.code));
    // Sent now rather than at the socket's next write notification: one turn of the loop less per
    // answer on the socket's thread.
    responder.socket()->flush();
}

QCoro::Task<> repondrePlusTard(QCoro::Task<ReponseHttp> tache, SortieReponse sortie)
{
    ReponseHttp r;
    try {
        r = co_await std::move(tache);
    } catch (...) {
        r = reponsePourException(std::current_exception());
    }
    sortie.donner([&r] { return std::move(r); });
}
