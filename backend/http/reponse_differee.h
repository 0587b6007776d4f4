#pragma once

#include <QCoroTask>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

struct ReponseHttp;

// Writes an answer on the responder of its request.
void ecrireReponse(QHttpServerResponder& responder, const ReponseHttp& reponse);

// The answer of one request, written later than its handling: it keeps the responder and watches
// the connection, and drops the answer when the connection closed meanwhile.
class ReponseDifferee final
{
public:
    ReponseDifferee(QHttpServerResponder responder, QTcpSocket* socket);
    ReponseDifferee(ReponseDifferee&&) = default;
    ReponseDifferee& operator=(ReponseDifferee&&) = delete;

    void envoyer(const ReponseHttp& reponse);

private:
    QHttpServerResponder m_responder;
    QPointer<QTcpSocket> m_socket;
};

// Awaits the answer and writes it (a failure becomes its error answer). Nobody awaits the
// returned task: it ends by itself when the answer is written.
QCoro::Task<> repondrePlusTard(QCoro::Task<ReponseHttp> tache, ReponseDifferee reponse);
