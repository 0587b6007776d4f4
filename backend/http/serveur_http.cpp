/*
 * Routes each request to the thread and the API that answer it. The accept loop deals sockets out
 * to the I/O threads, which call recevoir with each request they parse; recevoir sends a read to
 * the pool and queues anything else to traiter on the main thread. Whichever way it goes, the
 * answer leaves through the SortieReponse prepared at the start, and exceptions caught on the way
 * become error answers. The members depend on one another, so their construction and shutdown
 * follow a fixed order.
 */
#include "backend/http/serveur_http.h"

#include <algorithm>
#include <functional>

#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWebSocket>

#include "backend/http/api_differee.h"
#include "backend/http/api_documents.h"
#include "backend/http/api_http.h"
#include "backend/http/canal_ecoute.h"
#include "backend/http/controle_acces.h"
#include "backend/http/fil_connexions.h"
#include "backend/http/lectures_paralleles.h"
#include "backend/http/remise_reponse.h"
#include "backend/http/reponse_differee.h"
#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"
#include "backend/store/magasin_documents.h"

namespace
{

// The accept loop: each accepted socket goes to repartir.
class AccueilTcp final : public QTcpServer
{
public:
    explicit AccueilTcp(std::function<void(qintptr)> repartir)
        : m_repartir(std::move(repartir))
    {
    }

protected:
    void incomingConnection(qintptr descripteur) override { m_repartir(descripteur); }

private:
    std::function<void(qintptr)> m_repartir;
};

// A few threads, half the machine's at most, for parsing and writing: the rest serve the reads.
int nombreFilsConnexions()
{
    // With 1 hardware thread the half is 0, raised to 1; 6 give 3; 16 give 8, lowered to 4.
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

} // namespace

// m_acces is initialised before m_documents, which is built on a reference to it; a null acces is
// replaced by a default ControleAcces, so later code can dereference it without a check.
ServeurHttp::ServeurHttp(MagasinDocuments& magasin, std::unique_ptr<ControleAcces> acces, QObject* parent)
    : QObject(parent)
    , m_acces(acces ? std::move(acces) : std::make_unique<ControleAcces>())
    , m_documents(std::make_unique<ApiDocuments>(magasin, *m_acces))
    , m_remise(std::make_unique<RemiseReponses>())
{
    if (magasin.lecturesParalleles())
        m_lectures = std::make_unique<LecturesParalleles>(magasin);
}

ServeurHttp::~ServeurHttp()
{
    // The accept loop goes first, since its callback indexes m_fils. The I/O threads then end
    // before the pool, because recevoir runs on them and uses m_lectures.
    m_accueil.reset();
    m_remise->arreter(); // nothing more goes to the I/O threads, nothing waits for them
    m_fils.clear();
    m_lectures.reset(); // the reads under way use the APIs
}

quint16 ServeurHttp::ecouter(const QHostAddress& adresse, quint16 port, int delaiInactiviteMs)
{
    // Connections are dealt in rotation: with 3 threads, the fourth goes to the first again. The
    // callback divides by m_fils.size(), so m_fils must be filled before the event loop delivers a
    // connection; it is, below, before this method returns.
    auto accueil = std::make_unique<AccueilTcp>(
        [this](qintptr descripteur) { m_fils[m_filSuivant++ % m_fils.size()]->accueillir(descripteur); });
    // On failure neither m_accueil nor m_fils has been touched.
    if (!accueil->listen(adresse, port))
        return 0;
    // Created only after listen has succeeded, as each thread is given the descriptor of the
    // listening socket.
    if (m_fils.empty())
        for (int i = nombreFilsConnexions(); i > 0; --i)
            m_fils.push_back(std::make_unique<FilConnexions>(*this, accueil->socketDescriptor(),
                                                             tailleMaxCorps, delaiInactiviteMs));
    m_accueil = std::move(accueil);
    return m_accueil->serverPort();
}

void ServeurHttp::verifierTaille(const RequeteHttp& requete)
{
    // A body of exactly tailleMaxCorps, 10485760 bytes, still passes.
    if (requete.corps.size() > tailleMaxCorps)
        throw ErreurBackend(
            CodeStatut::ArgumentInvalide,
            QStringLiteral("La requête dépasse la taille maximale de %1 octets.").arg(tailleMaxCorps));
}

// The first API that claims the request wins, so the order of asking decides between two that
// would both accept it. The pointer stays owned by the server; null means that no API here knows
// the address.
ApiHttp* ServeurHttp::apiDe(const RequeteHttp& requete) const
{
    if (m_documents->concerne(requete))
        return m_documents.get();
    for (const auto& api : m_apis)
        if (api->concerne(requete))
            return api.get();
    return nullptr;
}

ApiDifferee* ServeurHttp::apiDiffereeDe(const RequeteHttp& requete) const
{
    const auto api = std::find_if(m_apisDifferees.begin(), m_apisDifferees.end(),
                                  [&requete](const auto& a) { return a->concerne(requete); });
    return api == m_apisDifferees.end() ? nullptr : api->get();
}

ReponseHttp ServeurHttp::repondre(const RequeteHttp& requete)
{
    try {
        // The size is checked before any other work, and the caller is resolved before the API is
        // looked up: a caller that resoudre rejects gets that error even on an unknown address.
        verifierTaille(requete);
        const Appelant appelant = m_acces->resoudre(requete);
        if (ApiHttp* api = apiDe(requete))
            return api->traiter(requete, appelant);
        return reponseErreur(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));
    } catch (...) {
        return reponsePourException(std::current_exception());
    }
}

void ServeurHttp::ajouterApi(std::unique_ptr<ApiHttp> api)
{
    m_apis.push_back(std::move(api));
}

void ServeurHttp::ajouterApiDifferee(std::unique_ptr<ApiDifferee> api)
{
    m_apisDifferees.push_back(std::move(api));
}

void ServeurHttp::definirCanalEcoute(std::unique_ptr<CanalEcoute> canal)
{
    m_ecoute = std::move(canal);
    // m_lectures was settled in the constructor; the channel gets null when there is no read pool.
    m_ecoute->definirLectures(m_lectures.get());
}

void ServeurHttp::recevoir(RequeteHttp requete,
                           QHttpServerResponder responder,
                           QTcpSocket* socket,
                           QObject* fil)
{
    SortieReponse sortie = m_remise->preparer(std::move(responder), socket, fil);
    // A request claimed by a deferred API is left to the main thread even if another API would
    // call it a read, because traiter asks the deferred APIs first.
    if (m_lectures && !apiDiffereeDe(requete)) {
        ApiHttp* api = apiDe(requete);
        if (api && api->lectureSeule(requete)) {
            Appelant appelant;
            // These checks run on the I/O thread, outside repondre and its catch, so a failure has
            // to be turned into an answer here.
            try {
                verifierTaille(requete);
                appelant = m_acces->resoudre(requete);
            } catch (...) {
                const std::exception_ptr echec = std::current_exception();
                sortie.donner([&echec] { return reponsePourException(echec); });
                return;
            }
            m_lectures->servir(*api, std::move(requete), std::move(appelant), std::move(sortie));
            return;
        }
    }
    // The request and its way out move into the queued call, as a SortieReponse cannot be copied.
    // Queued calls run in posting order, which keeps the requests that are not pool reads one
    // after the other.
    QMetaObject::invokeMethod(
        this,
        [this, requete = std::move(requete), sortie = std::move(sortie)]() mutable {
            traiter(std::move(requete), std::move(sortie));
        },
        Qt::QueuedConnection);
}

bool ServeurHttp::estEcoute(const RequeteHttp& requete) const
{
    return m_ecoute && CanalEcoute::concerne(requete);
}

void ServeurHttp::accueillirEcoute(std::unique_ptr<QWebSocket> socket,
                                   std::shared_ptr<RecusAvantEcoute> recus)
{
    // Done here and not in the queued call: Qt lets an object be pushed to another thread only
    // from the thread it lives in.
    socket->moveToThread(thread());
    QMetaObject::invokeMethod(
        m_ecoute.get(),
        [ecoute = m_ecoute.get(), socket = std::move(socket), recus = std::move(recus)]() mutable {
            // Cut before the replay, so that the signals emitted below do not reach these earlier
            // handlers.
            for (const QMetaObject::Connection& c : recus->connexions)
                QObject::disconnect(c);
            // accueillir takes the ownership, and handling a message may destroy the socket; the
            // QPointer then turns null and the rest of the replay is skipped.
            const QPointer<QWebSocket> suivi = socket.get();
            ecoute->accueillir(std::move(socket));
            for (const QString& message : std::as_const(recus->messages))
                if (suivi)
                    Q_EMIT suivi->textMessageReceived(message);
            // A close that came before the hand-over is replayed last, after the messages that
            // preceded it.
            if (suivi && recus->ferme)
                Q_EMIT suivi->disconnected();
        },
        Qt::QueuedConnection);
}

void ServeurHttp::traiter(RequeteHttp requete, SortieReponse sortie)
{
    // Deferred APIs are given the request alone, without a caller resolved here, and do not pass
    // through repondre, hence the separate size check.
    if (ApiDifferee* api = apiDiffereeDe(requete)) {
        try {
            verifierTaille(requete);
        } catch (...) {
            const std::exception_ptr echec = std::current_exception();
            sortie.donner([&echec] { return reponsePourException(echec); });
            return;
        }
        repondrePlusTard(api->traiter(std::move(requete)), std::move(sortie));
        return;
    }
    // repondre turns its own exceptions into answers.
    sortie.donner([&] { return repondre(requete); });
}
