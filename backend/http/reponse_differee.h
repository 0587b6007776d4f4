#pragma once

#include <QCoroTask>
#include <QtGlobal>

class QByteArray;
class QHttpServerResponder;
class SortieReponse;
struct ReponseHttp;

// Writes an answer whose body is made (no production) on the responder of its request, on its
// socket's thread.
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

// Awaits the answer and gives it to sortie (a failure becomes its error answer). Nobody awaits the
// returned task: it ends by itself when the answer is handed over.
QCoro::Task<> repondrePlusTard(QCoro::Task<ReponseHttp> tache, SortieReponse sortie);
