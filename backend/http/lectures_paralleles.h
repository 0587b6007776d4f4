#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QThreadPool>

#include "backend/http/controle_acces.h"

class ApiHttp;
class MagasinDocuments;
class SortieReponse;
struct RequeteHttp;

// The reads (the document API's GET, list, :runQuery, :runAggregationQuery, :batchGet, the storage
// downloads, the listen channel's first results) answered on a pool of threads sized to the machine
// while the server's main thread goes on committing. Each request runs whole on one thread of the
// pool, inside a MagasinDocuments::Lecture: the access rules' look-ups and the request's reads see
// one committed state, through a read connection of that thread. The caller is resolved before, on
// the I/O thread that read the request.
// The answer goes to the I/O thread of its socket through a SortieReponse (remise_reponse.h): a slow
// client or a large answer holds one thread of the pool and nothing else.
class LecturesParalleles final
{
public:
    // What a work on the pool gives: run on the server's thread after it.
    using Suite = std::function<void()>;

    explicit LecturesParalleles(MagasinDocuments& magasin);
    // Waits for the reads under way (RemiseReponses::arreter first stops those waiting for their peers).
    ~LecturesParalleles();
    LecturesParalleles(const LecturesParalleles&) = delete;
    LecturesParalleles& operator=(const LecturesParalleles&) = delete;

    // For a request the API says is read-only; the answer goes out through sortie.
    void servir(ApiHttp& api, RequeteHttp requete, Appelant appelant, SortieReponse sortie);
    // On the server's thread: runs travail on the pool (it takes its own Lecture and throws nothing),
    // then what it gives on the server's thread, in the order the works end, unless contexte is gone.
    void lancer(QObject* contexte, std::function<Suite()> travail);

private:
    MagasinDocuments& m_magasin;
    QObject m_fil; // the server's thread: where the suites of lancer run
    QThreadPool m_pool;
};
