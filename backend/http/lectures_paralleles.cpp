#include "backend/http/lectures_paralleles.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

#include "backend/http/api_http.h"
#include "backend/http/reponse_differee.h"
#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"
#include "backend/store/magasin_documents.h"

struct LecturesParalleles::Etat {
    std::mutex verrou;
    std::condition_variable change; // a count below changed, or a connection closed
    bool arret = false;             // guarded by verrou
};

namespace
{

struct EnvoiParalleleInterrompu {
};

// One answer on its way from a thread of the pool to its socket. The responder, the socket and the
// connections are the server's thread's; the counts are guarded by the Etat's mutex.
struct EnvoiParallele {
    EnvoiParallele(QHttpServerResponder r, QTcpSocket* s)
        : responder(std::move(r))
        , socket(s)
    {
    }

    QHttpServerResponder responder;
    QPointer<QTcpSocket> socket;
    QList<QMetaObject::Connection> connexions;
    qint64 nonEcrits = 0;  // handed over, not yet given to the socket
    qint64 dansSocket = 0; // given to the socket, not yet sent
    bool coupe = false;    // the connection is gone: nothing more is produced
};

// The pool's side of an EnvoiParallele: each step runs on the server's thread, in order; the last one
// (the answer's end, or the destruction when it did not come) takes the EnvoiParallele there (its
// responder is destroyed on that thread).
class SortieParallele final
{
public:
    SortieParallele(std::shared_ptr<LecturesParalleles::Etat> etat,
                    std::shared_ptr<EnvoiParallele> envoi,
                    QObject* fil)
        : m_etat(std::move(etat))
        , m_envoi(std::move(envoi))
        , m_fil(fil)
    {
    }
    ~SortieParallele()
    {
        if (m_envoi)
            surFil([](EnvoiParallele&) {}, true);
    }
    SortieParallele(const SortieParallele&) = delete;
    SortieParallele& operator=(const SortieParallele&) = delete;

    bool commence() const { return m_commence; }

    void entier(ReponseHttp reponse)
    {
        surFil([reponse = std::move(reponse)](EnvoiParallele& e) { ecrireReponse(e.responder, reponse); },
               true);
    }

    // A chunk of the answer whose status and type reponse gives; waits while the peer is slow.
    void morceau(const ReponseHttp& reponse, QByteArray morceau)
    {
        {
            const std::lock_guard verrou(m_etat->verrou);
            m_envoi->nonEcrits += morceau.size();
        }
        ReponseHttp entete;
        if (!m_commence) {
            entete.code = reponse.code;
            entete.typeContenu = reponse.typeContenu;
        }
        surFil([premier = !m_commence, entete = std::move(entete), morceau = std::move(morceau),
                etat = m_etat](EnvoiParallele& e) {
            if (premier)
                commencerMorceaux(e.responder, entete);
            ecrireMorceau(e.responder, morceau);
            {
                const std::lock_guard verrou(etat->verrou);
                e.nonEcrits -= morceau.size();
                e.dansSocket = e.socket->bytesToWrite();
            }
            etat->change.notify_all();
        });
        m_commence = true;
        std::unique_lock verrou(m_etat->verrou);
        const bool libre = m_etat->change.wait_for(verrou, std::chrono::milliseconds(attenteMaxMs), [this] {
            return m_etat->arret || m_envoi->coupe ||
                   m_envoi->nonEcrits + m_envoi->dansSocket <= enAttenteMax;
        });
        if (!libre || m_etat->arret || m_envoi->coupe)
            throw EnvoiParalleleInterrompu{};
    }

    void terminer()
    {
        surFil([](EnvoiParallele& e) { terminerMorceaux(e.responder); }, true);
    }

    // A partial answer must not read as complete: the connection is cut.
    void couper()
    {
        surFil([](EnvoiParallele& e) { e.socket->abort(); }, true);
    }

private:
    // dernier: the answer's last step, after which the socket is no longer watched.
    void surFil(std::function<void(EnvoiParallele&)> etape, bool dernier = false)
    {
        QMetaObject::invokeMethod(
            m_fil,
            [envoi = dernier ? std::exchange(m_envoi, {}) : m_envoi, etape = std::move(etape), dernier] {
                if (envoi->socket && envoi->socket->isOpen())
                    etape(*envoi);
                if (dernier)
                    for (const QMetaObject::Connection& c : envoi->connexions)
                        QObject::disconnect(c);
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<LecturesParalleles::Etat> m_etat;
    std::shared_ptr<EnvoiParallele> m_envoi;
    QObject* m_fil;
    bool m_commence = false;
};

void repondreSurLePool(SortieParallele& sortie,
                       MagasinDocuments& magasin,
                       ApiHttp& api,
                       const RequeteHttp& requete,
                       const Appelant& appelant)
{
    ReponseHttp reponse;
    try {
        const MagasinDocuments::Lecture lecture(magasin);
        reponse = api.traiter(requete, appelant);
        if (reponse.production) {
            QByteArray corps = std::move(reponse.corps);
            try {
                reponse.production(corps, [&] {
                    if (corps.size() >= tailleMorceau)
                        sortie.morceau(reponse, std::exchange(corps, {}));
                });
            } catch (const EnvoiParalleleInterrompu&) {
                sortie.couper();
                return;
            } catch (...) {
                if (!sortie.commence())
                    throw;
                sortie.couper();
                return;
            }
            if (sortie.commence()) {
                sortie.morceau(reponse, std::move(corps));
                sortie.terminer();
                return;
            }
            reponse.corps = std::move(corps);
            reponse.production = {};
        }
    } catch (const EnvoiParalleleInterrompu&) {
        sortie.couper();
        return;
    } catch (...) {
        reponse = reponsePourException(std::current_exception());
    }
    sortie.entier(std::move(reponse));
}

} // namespace

LecturesParalleles::LecturesParalleles(MagasinDocuments& magasin)
    : m_magasin(magasin)
    , m_etat(std::make_shared<Etat>())
{
    m_pool.setMaxThreadCount(QThread::idealThreadCount());
}

LecturesParalleles::~LecturesParalleles()
{
    {
        const std::lock_guard verrou(m_etat->verrou);
        m_etat->arret = true;
    }
    m_etat->change.notify_all();
    m_pool.waitForDone();
}

void LecturesParalleles::servir(
    ApiHttp& api, RequeteHttp requete, Appelant appelant, QHttpServerResponder responder, QTcpSocket* socket)
{
    auto envoi = std::make_shared<EnvoiParallele>(std::move(responder), socket);
    const std::weak_ptr<EnvoiParallele> suivi = envoi;
    const auto ecrits = [etat = m_etat, suivi] {
        if (const auto e = suivi.lock()) {
            const std::lock_guard verrou(etat->verrou);
            e->dansSocket = e->socket ? e->socket->bytesToWrite() : 0;
        }
        etat->change.notify_all();
    };
    const auto ferme = [etat = m_etat, suivi] {
        if (const auto e = suivi.lock()) {
            const std::lock_guard verrou(etat->verrou);
            e->coupe = true;
        }
        etat->change.notify_all();
    };
    envoi->connexions = {QObject::connect(socket, &QTcpSocket::bytesWritten, &m_fil, ecrits),
                         QObject::connect(socket, &QTcpSocket::disconnected, &m_fil, ferme),
                         QObject::connect(socket, &QObject::destroyed, &m_fil, ferme)};
    m_pool.start([this, &api, envoi = std::move(envoi), requete = std::move(requete),
                  appelant = std::move(appelant)]() mutable {
        SortieParallele sortie(m_etat, std::move(envoi), &m_fil);
        repondreSurLePool(sortie, m_magasin, api, requete, appelant);
    });
}

void LecturesParalleles::lancer(QObject* contexte, std::function<Suite()> travail)
{
    m_pool.start([this, suivi = QPointer<QObject>(contexte), travail = std::move(travail)]() mutable {
        QMetaObject::invokeMethod(
            &m_fil,
            [suivi = std::move(suivi), suite = travail()] {
                if (suivi)
                    suite();
            },
            Qt::QueuedConnection);
    });
}
