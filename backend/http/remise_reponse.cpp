/*
 * Carries an answer from the thread that makes it to the thread of its socket.
 * RemiseReponses::preparer ties the two together, and donner then sends the answer whole or, once
 * a produced body grows large, in chunks. Every access to the responder goes through surFil, which
 * queues a step on the socket's thread. In return the socket's signals update counts under the
 * shared mutex, and morceau waits on them, so a slow peer holds back the producer instead of
 * filling memory.
 */
#include "backend/http/remise_reponse.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

#include "backend/http/reponse_differee.h"
#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"

// Shared by pointer, as answers under way may outlive the RemiseReponses that prepared them.
struct RemiseReponses::Etat {
    std::mutex verrou;
    std::condition_variable change; // a count below changed, or a connection closed
    bool arret = false;             // guarded by verrou
};

// One answer on its way to its socket. The responder, the socket and the connections are the
// socket's thread's; the counts are guarded by the Etat's mutex.
struct EnvoiReponse {
    EnvoiReponse(QHttpServerResponder r, QTcpSocket* s)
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

namespace
{

// Unwinds the body's producer out of morceau when the peer is gone or too slow, or the server
// stops.
struct EnvoiInterrompu {
};

} // namespace

RemiseReponses::RemiseReponses()
    : m_etat(std::make_shared<Etat>())
{
}

RemiseReponses::~RemiseReponses()
{
    arreter();
}

void RemiseReponses::arreter()
{
    {
        // Set under the mutex so that a thread about to wait cannot miss the change. As surFil
        // queues under the same mutex, no step is queued on a socket's thread once this returns.
        const std::lock_guard verrou(m_etat->verrou);
        m_etat->arret = true;
    }
    m_etat->change.notify_all();
}

SortieReponse RemiseReponses::preparer(QHttpServerResponder responder, QTcpSocket* socket, QObject* fil)
{
    auto envoi = std::make_shared<EnvoiReponse>(std::move(responder), socket);
    // Weak, so that the signal handlers do not keep the answer and its responder alive.
    const std::weak_ptr<EnvoiReponse> suivi = envoi;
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
    envoi->connexions = {QObject::connect(socket, &QTcpSocket::bytesWritten, fil, ecrits),
                         QObject::connect(socket, &QTcpSocket::disconnected, fil, ferme),
                         QObject::connect(socket, &QObject::destroyed, fil, ferme)};
    return SortieReponse(m_etat, std::move(envoi), fil);
}

SortieReponse::SortieReponse(std::shared_ptr<RemiseReponses::Etat> etat,
                             std::shared_ptr<EnvoiReponse> envoi,
                             QObject* fil)
    : m_etat(std::move(etat))
    , m_envoi(std::move(envoi))
    , m_fil(fil)
{
}

SortieReponse::SortieReponse(SortieReponse&&) noexcept = default;

SortieReponse::~SortieReponse()
{
    // Still set only if no final step was queued, as when donner was never called. The empty step
    // hands the answer to its thread, to be released and disconnected there; a moved-from object
    // has nothing to do.
    if (m_envoi)
        surFil([](EnvoiReponse&) {}, true);
}

void SortieReponse::donner(const std::function<ReponseHttp()>& faire)
{
    ReponseHttp reponse;
    try {
        reponse = faire();
        if (reponse.production) {
            QByteArray corps = std::move(reponse.corps);
            try {
                // The producer fills corps and calls back; each time at least tailleMorceau bytes
                // are there, they leave as a chunk and corps starts again empty.
                reponse.production(corps, [&] {
                    if (corps.size() >= tailleMorceau)
                        morceau(reponse, std::exchange(corps, {}));
                });
            } catch (const EnvoiInterrompu&) {
                couper();
                return;
            } catch (...) {
                // Before the first chunk the status is not sent yet, so the failure can still
                // become an error answer below; afterwards only a cut can report it.
                if (!m_commence)
                    throw;
                couper();
                return;
            }
            if (m_commence) {
                morceau(reponse, std::move(corps));
                terminer();
                return;
            }
            // The body never reached a chunk's size: it goes out whole, like an answer without
            // production.
            reponse.corps = std::move(corps);
            reponse.production = {};
        }
    } catch (const EnvoiInterrompu&) {
        couper();
        return;
    } catch (...) {
        reponse = reponsePourException(std::current_exception());
    }
    entier(std::move(reponse));
}

void SortieReponse::entier(ReponseHttp reponse)
{
    surFil([reponse = std::move(reponse)](EnvoiReponse& e) { ecrireReponse(e.responder, reponse); }, true);
}

// A chunk of the answer whose status and type reponse gives; waits while the peer is slow.
void SortieReponse::morceau(const ReponseHttp& reponse, QByteArray morceau)
{
    {
        const std::lock_guard verrou(m_etat->verrou);
        // Counted before the step is queued, so that the wait below already sees these bytes. With
        // 10 bytes queued and 30 in the socket the sum is 40; once written, the 10 move to
        // dansSocket.
        m_envoi->nonEcrits += morceau.size();
    }
    ReponseHttp entete;
    if (!m_commence) {
        entete.code = reponse.code;
        entete.typeContenu = reponse.typeContenu;
    }
    surFil([premier = !m_commence, entete = std::move(entete), morceau = std::move(morceau),
            etat = m_etat](EnvoiReponse& e) {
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
    // The limit applies to each chunk, not to the whole answer; running out of time counts as a
    // lost peer.
    const bool libre = m_etat->change.wait_for(verrou, std::chrono::milliseconds(attenteMaxMs), [this] {
        return m_etat->arret || m_envoi->coupe || m_envoi->nonEcrits + m_envoi->dansSocket <= enAttenteMax;
    });
    if (!libre || m_etat->arret || m_envoi->coupe)
        throw EnvoiInterrompu{};
}

void SortieReponse::terminer()
{
    surFil([](EnvoiReponse& e) { terminerMorceaux(e.responder); }, true);
}

// A partial answer must not read as complete: the connection is cut.
void SortieReponse::couper()
{
    surFil([](EnvoiReponse& e) { e.socket->abort(); }, true);
}

void SortieReponse::surFil(std::function<void(EnvoiReponse&)> etape, bool dernier)
{
    // Released after the mutex: the last reference may be this one.
    std::shared_ptr<EnvoiReponse> envoi = dernier ? std::exchange(m_envoi, {}) : m_envoi;
    const std::lock_guard verrou(m_etat->verrou);
    if (m_etat->arret)
        return;
    QMetaObject::invokeMethod(
        m_fil,
        [envoi = std::move(envoi), etape = std::move(etape), dernier] {
            // Steps queued for one object run in order: header, chunks, end. If the socket has
            // closed meanwhile the step is skipped, but the last one still disconnects the
            // handlers, since the connection may go on to serve other requests.
            if (envoi->socket && envoi->socket->isOpen())
                etape(*envoi);
            if (dernier)
                for (const QMetaObject::Connection& c : envoi->connexions)
                    QObject::disconnect(c);
        },
        Qt::QueuedConnection);
}
