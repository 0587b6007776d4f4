#pragma once

#include <memory>

#include <QObject>
#include <QThreadPool>

#include "backend/http/controle_acces.h"

class ApiDocuments;
class MagasinDocuments;
class QHttpServerResponder;
class QTcpSocket;
struct RequeteHttp;

// The reads of the document API (GET, list, :runQuery, :runAggregationQuery, :batchGet) answered on
// a pool of threads sized to the machine while the server's thread goes on parsing, committing and
// writing. Each request runs whole on one thread of the pool, inside a MagasinDocuments::Lecture: the
// access rules' look-ups and the request's reads see one committed state, through a read connection
// of that thread. The caller is resolved before, on the server's thread (the accounts are its).
// The answer is written by the server's thread as the pool hands it over: whole, or chunk by chunk
// for a produced body; the producing thread waits while more than enAttenteMax bytes wait for a slow
// peer, so that a slow client or a large answer holds one thread of the pool and nothing else.
// Shared between the threads: the state of the answers being sent (guarded by a mutex, see the .cpp).
class LecturesParalleles final
{
public:
    LecturesParalleles(MagasinDocuments& magasin, ApiDocuments& api);
    // Stops the answers waiting for their peers and waits for the reads under way.
    ~LecturesParalleles();
    LecturesParalleles(const LecturesParalleles&) = delete;
    LecturesParalleles& operator=(const LecturesParalleles&) = delete;

    // On the server's thread; the answer goes to the responder unless the socket closes first.
    void servir(RequeteHttp requete, Appelant appelant, QHttpServerResponder responder, QTcpSocket* socket);

    struct Etat;

private:
    MagasinDocuments& m_magasin;
    ApiDocuments& m_api;
    std::shared_ptr<Etat> m_etat;
    QObject m_fil; // the server's thread: where the pool's steps of each answer run
    QThreadPool m_pool;
};
