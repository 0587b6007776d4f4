#pragma once

#include <memory>
#include <vector>

#include <QAbstractHttpServer>
#include <QHostAddress>

#include "backend/http/controle_acces.h"

class ApiDifferee;
class ApiDocuments;
class ApiHttp;
class CanalEcoute;
class LecturesParalleles;
class MagasinDocuments;
struct ReponseHttp;
struct RequeteHttp;

// The backend's HTTP server: one port for every API. Each request is handled in handleRequest, where
// the caller is resolved once (ControleAcces), the request goes to the API whose paths it has, and
// any failure is turned into the protocol's error answer (reponse_erreur.h). The reads of the APIs
// (ApiHttp::lectureSeule) are answered on a pool of threads (LecturesParalleles) when the store allows
// it; everything else runs on the server's thread, in the order received, commits included. The deferred APIs
// (accounts, whose passwords are hashed on a worker pool) answer when their task ends, while the
// server goes on serving. The document paths
// have any depth, so they are dispatched here rather than by Qt's pattern router. The WebSocket
// listen channel is accepted here too (a WebSocket upgrade on its path, answered by returning true
// without writing).
// Owns the access control and the APIs; the store belongs to the caller and must outlive it.
class ServeurHttp final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServeurHttp)

public:
    static constexpr qsizetype tailleMaxCorps = 10 * 1024 * 1024;

    explicit ServeurHttp(MagasinDocuments& magasin,
                         std::unique_ptr<ControleAcces> acces = {},
                         QObject* parent = nullptr);
    ~ServeurHttp() override;

    // Listens on the address through ServeurTcpGarde; gives the bound port, 0 when it cannot.
    quint16 ecouter(const QHostAddress& adresse, quint16 port, int delaiInactiviteMs);
    ReponseHttp repondre(const RequeteHttp& requete);
    // A further API, asked after the document API, in the order added.
    void ajouterApi(std::unique_ptr<ApiHttp> api);
    // An API whose answers are written when their task ends, asked before the others.
    void ajouterApiDifferee(std::unique_ptr<ApiDifferee> api);
    // The WebSocket listen channel, given the upgrades on its path.
    void definirCanalEcoute(std::unique_ptr<CanalEcoute> canal);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static void verifierTaille(const RequeteHttp& requete);
    // Starts the answer of a deferred API's request (taking the request); false when no such API
    // has the request.
    bool repondreDiffere(RequeteHttp& requete, const QHttpServerRequest& request, QTcpSocket* socket);
    // The API that answers the request.
    ApiHttp* apiDe(const RequeteHttp& requete) const;
    // Hands a read to the pool once its caller is resolved (taking the request); false when it fails
    // before.
    bool lireEnParallele(ApiHttp& api,
                         RequeteHttp& requete,
                         const QHttpServerRequest& request,
                         QTcpSocket* socket);

    std::unique_ptr<ControleAcces> m_acces;
    std::unique_ptr<ApiDocuments> m_documents;
    std::vector<std::unique_ptr<ApiHttp>> m_apis;
    std::vector<std::unique_ptr<ApiDifferee>> m_apisDifferees;
    std::unique_ptr<CanalEcoute> m_ecoute;
    std::unique_ptr<LecturesParalleles> m_lectures; // none when the store has one connection
};
