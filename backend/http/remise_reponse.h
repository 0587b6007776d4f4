#pragma once

#include <functional>
#include <memory>

class QByteArray;
class QHttpServerResponder;
class QObject;
class QTcpSocket;
struct EnvoiReponse;
struct ReponseHttp;

class SortieReponse;

// The hand-over of answers from the thread that makes them (the server's main thread, a thread of
// the read pool) to the I/O thread of their socket, which writes them: whole, or chunk by chunk for
// a produced body; the making thread waits while more than enAttenteMax bytes wait for a slow peer,
// so that a slow client or a large answer holds that thread and no other connection.
// Shared between the threads: the counts of each answer under way and the stop flag, guarded by one
// mutex; each step is posted to the socket's thread under it, so that none is posted once arreter
// has returned (the I/O threads may then end).
class RemiseReponses final
{
public:
    RemiseReponses();
    ~RemiseReponses();
    RemiseReponses(const RemiseReponses&) = delete;
    RemiseReponses& operator=(const RemiseReponses&) = delete;

    // On the socket's thread, fil being an object of that thread that outlives arreter: the way out
    // of the answer to the request being read.
    SortieReponse preparer(QHttpServerResponder responder, QTcpSocket* socket, QObject* fil);
    // The answers waiting for their peers give up and nothing more is handed over.
    void arreter();

    struct Etat;

private:
    std::shared_ptr<Etat> m_etat;
};

// The way out of one answer, given once from any thread; dropped ungiven, the request gets no
// answer.
class SortieReponse final
{
public:
    SortieReponse(std::shared_ptr<RemiseReponses::Etat> etat,
                  std::shared_ptr<EnvoiReponse> envoi,
                  QObject* fil);
    SortieReponse(SortieReponse&&) noexcept;
    SortieReponse& operator=(SortieReponse&&) = delete;
    ~SortieReponse();

    // Makes the answer (a failure gives its error answer) and hands it over; a produced body is made
    // here, chunk by chunk. A failure after the first chunk cuts the connection.
    void donner(const std::function<ReponseHttp()>& faire);

private:
    void entier(ReponseHttp reponse);
    void morceau(const ReponseHttp& reponse, QByteArray morceau);
    void terminer();
    void couper();
    // dernier: the answer's last step, after which the socket is no longer watched.
    void surFil(std::function<void(EnvoiReponse&)> etape, bool dernier = false);

    std::shared_ptr<RemiseReponses::Etat> m_etat;
    std::shared_ptr<EnvoiReponse> m_envoi;
    QObject* m_fil;
    bool m_commence = false;
};
