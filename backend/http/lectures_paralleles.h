#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QThreadPool>

#include "backend/http/controle_acces.h"

class ApiHttp;
class MagasinDocuments;
class QHttpServerResponder;
class QTcpSocket;
struct RequeteHttp;

// The reads (the document API's GET, list, :runQuery, :runAggregationQuery, :batchGet, the storage
// downloads, the listen channel's first results) answered on a pool of threads sized to the machine
// while the server's thread goes on parsing, committing and writing. Each request runs whole on one
// thread of the pool, inside a MagasinDocuments::Lecture: the access rules' look-ups and the
// request's reads see one committed state, through a read connection of that thread. The caller is
// resolved before, on the server's thread (the accounts are its).
// The answer is written by the server's thread as the pool hands it over: whole, or chunk by chunk
// for a produced body; the producing thread waits while more than enAttenteMax bytes wait for a slow
// peer, so that a slow client or a large answer holds one thread of the pool and nothing else.
// Shared between the threads: the state of the answers being sent (guarded by a mutex, see the .cpp).
class LecturesParalleles final
{
public:
    // What a work on the pool gives: run on the server's thread after it.
    using Suite = std::function<void()>;

    explicit LecturesParalleles(MagasinDocuments& magasin);
    // Stops the answers waiting for their peers and waits for the reads under way.
    ~LecturesParalleles();
    LecturesParalleles(const LecturesParalleles&) = delete;
    LecturesParalleles& operator=(const LecturesParalleles&) = delete;

    // On the server's thread, for a request the API says is read-only; the answer goes to the
    // responder unless the socket closes first.
    void servir(ApiHttp& api,
                RequeteHttp requete,
                Appelant appelant,
                QHttpServerResponder responder,
                QTcpSocket* socket);
    // On the server's thread: runs travail on the pool (it takes its own Lecture and throws nothing),
    // then what it gives on the server's thread, in the order the works end, unless contexte is gone.
    void lancer(QObject* contexte, std::function<Suite()> travail);

    struct Etat;

private:
    MagasinDocuments& m_magasin;
    std::shared_ptr<Etat> m_etat;
    QObject m_fil; // the server's thread: where the pool's steps of each answer run
    QThreadPool m_pool;
};
