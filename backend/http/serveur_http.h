#pragma once

#include <memory>
#include <vector>

#include <QHostAddress>
#include <QObject>

#include "backend/http/controle_acces.h"

class ApiDifferee;
class ApiDocuments;
class ApiHttp;
class CanalEcoute;
class FilConnexions;
class LecturesParalleles;
class MagasinDocuments;
class QHttpServerResponder;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
struct RecusAvantEcoute;
class RemiseReponses;
class SortieReponse;
struct ReponseHttp;
struct RequeteHttp;

// The backend's HTTP server: one port for every API, on these threads:
// - the server's main thread (this object's): accepts the connections and hands each to an I/O
//   thread in turn; runs the deferred APIs and every request that is not a read (commits, writes,
//   functions, accounts), one after the other in the order received, and the listen channel;
// - the I/O threads (FilConnexions, a few, sized to the machine): each reads its connections (guard,
//   HTTP parsing), resolves the caller of a read and gives it to the pool, gives the other requests
//   to the main thread (recevoir), and writes the answers as they are handed back (RemiseReponses),
//   so that a slow client or a large answer holds no other connection;
// - the read pool (LecturesParalleles), when the store allows it: the reads of the APIs
//   (ApiHttp::lectureSeule); without it, the reads go to the main thread too.
// The APIs, the access control and the listen channel are set before ecouter and only read after
// (their concerne and lectureSeule read the request alone); the I/O threads reach them through
// recevoir, estEcoute and accueillirEcoute.
// The document paths have any depth, so they are dispatched here rather than by Qt's pattern router.
// The WebSocket listen channel is upgraded on the I/O thread, then its sockets go to the main thread.
// Owns the access control and the APIs; the store belongs to the caller and must outlive it.
class ServeurHttp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServeurHttp)

public:
    static constexpr qsizetype tailleMaxCorps = 10 * 1024 * 1024;

    explicit ServeurHttp(MagasinDocuments& magasin,
                         std::unique_ptr<ControleAcces> acces = {},
                         QObject* parent = nullptr);
    // Stops accepting, then ends the I/O threads (their connections closed) and the reads under way.
    ~ServeurHttp() override;

    // Listens on the address; gives the bound port, 0 when it cannot.
    quint16 ecouter(const QHostAddress& adresse, quint16 port, int delaiInactiviteMs);
    ReponseHttp repondre(const RequeteHttp& requete);
    // A further API, asked after the document API, in the order added.
    void ajouterApi(std::unique_ptr<ApiHttp> api);
    // An API whose answers are written when their task ends, asked before the others.
    void ajouterApiDifferee(std::unique_ptr<ApiDifferee> api);
    // The WebSocket listen channel, given the upgrades on its path.
    void definirCanalEcoute(std::unique_ptr<CanalEcoute> canal);

    // On an I/O thread (fil, an object of it): a request read there, whose answer goes back to it.
    void recevoir(RequeteHttp requete, QHttpServerResponder responder, QTcpSocket* socket, QObject* fil);
    // On an I/O thread: whether a WebSocket upgrade is the listen channel's.
    bool estEcoute(const RequeteHttp& requete) const;
    // On an I/O thread: a WebSocket of the listen channel, moved to the main thread, and what it
    // received before.
    void accueillirEcoute(std::unique_ptr<QWebSocket> socket, std::shared_ptr<RecusAvantEcoute> recus);

private:
    static void verifierTaille(const RequeteHttp& requete);
    // On the main thread: answers the request through sortie.
    void traiter(RequeteHttp requete, SortieReponse sortie);
    // The API that answers the request.
    ApiHttp* apiDe(const RequeteHttp& requete) const;
    ApiDifferee* apiDiffereeDe(const RequeteHttp& requete) const;

    std::unique_ptr<ControleAcces> m_acces;
    std::unique_ptr<ApiDocuments> m_documents;
    std::vector<std::unique_ptr<ApiHttp>> m_apis;
    std::vector<std::unique_ptr<ApiDifferee>> m_apisDifferees;
    std::unique_ptr<CanalEcoute> m_ecoute;
    std::unique_ptr<LecturesParalleles> m_lectures; // none when the store has one connection
    std::unique_ptr<RemiseReponses> m_remise;
    std::vector<std::unique_ptr<FilConnexions>> m_fils;
    std::unique_ptr<QTcpServer> m_accueil;
    std::size_t m_filSuivant = 0; // the I/O thread of the next connection
};
