#pragma once

#include <QCoroTask>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

struct ReponseHttp;

// Writes an answer on the responder of its request.
void ecrireReponse(QHttpServerResponder& responder, const ReponseHttp& reponse);

// A produced body is sent whole while it stays under this size, else in chunks of about this size.
inline constexpr qsizetype tailleMorceau = 256 * 1024;
// Chunks wait in the socket while the peer reads: at most this many bytes, for at most this long.
inline constexpr qint64 enAttenteMax = 4 * 1024 * 1024;
inline constexpr int attenteMaxMs = 30'000;

// A chunked answer: its status line and headers (those of reponse), each chunk, then its end.
void commencerMorceaux(QHttpServerResponder& responder, const ReponseHttp& reponse);
void ecrireMorceau(QHttpServerResponder& responder, const QByteArray& morceau);
void terminerMorceaux(QHttpServerResponder& responder);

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
