/*
 * Runs work on a thread pool and sends its outcome back to the thread it belongs to: an answer
 * through its SortieReponse, a suite through an event queued on m_fil.
 */
#include "backend/http/lectures_paralleles.h"

#include <optional>
#include <utility>

#include <QPointer>

#include "backend/http/api_http.h"
#include "backend/http/remise_reponse.h"
#include "backend/http/requete_http.h"
#include "backend/store/magasin_documents.h"

LecturesParalleles::LecturesParalleles(MagasinDocuments& magasin)
    : m_magasin(magasin)
{
    m_pool.setMaxThreadCount(QThread::idealThreadCount());
}

LecturesParalleles::~LecturesParalleles()
{
    // The queued works use this object, its store and m_fil, so they must end before the members
    // go.
    m_pool.waitForDone();
}

void LecturesParalleles::servir(ApiHttp& api, RequeteHttp requete, Appelant appelant, SortieReponse sortie)
{
    // The pool takes copyable works only.
    m_pool.start([this, &api, requete = std::move(requete), appelant = std::move(appelant),
                  sortie = std::make_shared<SortieReponse>(std::move(sortie))] {
        // Declared outside donner's callback so that the same state stays open while a body is
        // produced after traiter returns; opened inside it so that a failure there becomes an
        // error answer.
        std::optional<MagasinDocuments::Lecture> lecture;
        sortie->donner([&] {
            lecture.emplace(m_magasin);
            return api.traiter(requete, appelant);
        });
    });
}

void LecturesParalleles::lancer(QObject* contexte, std::function<Suite()> travail)
{
    m_pool.start([this, suivi = QPointer<QObject>(contexte), travail = std::move(travail)]() mutable {
        // travail runs here on the pool, while the captures are built; contexte is tested later,
        // on the server's thread.
        QMetaObject::invokeMethod(
            &m_fil,
            [suivi = std::move(suivi), suite = travail()] {
                if (suivi)
                    suite();
            },
            Qt::QueuedConnection);
    });
}
