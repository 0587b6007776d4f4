#include "backend/http/serveur_http.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QWebSocket>

#include "backend/http/api_documents.h"
#include "backend/http/api_http.h"
#include "backend/http/canal_ecoute.h"
#include "backend/http/controle_acces.h"
#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"
#include "backend/http/serveur_tcp_garde.h"

ServeurHttp::ServeurHttp(MagasinDocuments& magasin, std::unique_ptr<ControleAcces> acces, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_acces(acces ? std::move(acces) : std::make_unique<ControleAcces>())
    , m_documents(std::make_unique<ApiDocuments>(magasin, *m_acces))
{
}

ServeurHttp::~ServeurHttp() = default;

quint16 ServeurHttp::ecouter(const QHostAddress& adresse, quint16 port, int delaiInactiviteMs)
{
    auto* tcp = new ServeurTcpGarde(tailleMaxCorps, delaiInactiviteMs, this);
    if (!tcp->listen(adresse, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

ReponseHttp ServeurHttp::repondre(const RequeteHttp& requete)
{
    try {
        if (requete.corps.size() > tailleMaxCorps)
            throw ErreurBackend(CodeStatut::ArgumentInvalide,
                QStringLiteral("La requête dépasse la taille maximale de %1 octets.").arg(tailleMaxCorps));
        const Appelant appelant = m_acces->resoudre(requete);
        if (m_documents->concerne(requete))
            return m_documents->traiter(requete, appelant);
        for (const auto& api : m_apis)
            if (api->concerne(requete))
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

void ServeurHttp::definirCanalEcoute(std::unique_ptr<CanalEcoute> canal)
{
    m_ecoute = std::move(canal);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, m_ecoute.get(), [this] {
        while (hasPendingWebSocketConnections())
            m_ecoute->accueillir(nextPendingWebSocketConnection());
    });
}

bool ServeurHttp::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return m_ecoute && CanalEcoute::concerne(RequeteHttp::depuis(request));
    ReponseHttp reponse;
    try {
        reponse = repondre(RequeteHttp::depuis(request));
    } catch (...) {
        reponse = reponsePourException(std::current_exception());
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(reponse.corps, {{"Content-Type", reponse.typeContenu}},
        static_cast<QHttpServerResponder::StatusCode>(reponse.code));
    return true;
}

void ServeurHttp::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const ReponseHttp reponse = reponseErreur(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(reponse.corps, {{"Content-Type", reponse.typeContenu}},
        static_cast<QHttpServerResponder::StatusCode>(reponse.code));
}
