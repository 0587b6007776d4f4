#include "backend/http/serveur_http.h"

#include <algorithm>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QWebSocket>

#include "backend/http/api_differee.h"
#include "backend/http/api_documents.h"
#include "backend/http/api_http.h"
#include "backend/http/canal_ecoute.h"
#include "backend/http/controle_acces.h"
#include "backend/http/lectures_paralleles.h"
#include "backend/http/reponse_differee.h"
#include "backend/http/reponse_erreur.h"
#include "backend/http/requete_http.h"
#include "backend/http/serveur_tcp_garde.h"

ServeurHttp::ServeurHttp(MagasinDocuments& magasin, std::unique_ptr<ControleAcces> acces, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_acces(acces ? std::move(acces) : std::make_unique<ControleAcces>())
    , m_documents(std::make_unique<ApiDocuments>(magasin, *m_acces))
{
    if (magasin.lecturesParalleles())
        m_lectures = std::make_unique<LecturesParalleles>(magasin);
}

ServeurHttp::~ServeurHttp()
{
    m_lectures.reset(); // the reads under way use the APIs
}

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

void ServeurHttp::verifierTaille(const RequeteHttp& requete)
{
    if (requete.corps.size() > tailleMaxCorps)
        throw ErreurBackend(
            CodeStatut::ArgumentInvalide,
            QStringLiteral("La requête dépasse la taille maximale de %1 octets.").arg(tailleMaxCorps));
}

ApiHttp* ServeurHttp::apiDe(const RequeteHttp& requete) const
{
    if (m_documents->concerne(requete))
        return m_documents.get();
    for (const auto& api : m_apis)
        if (api->concerne(requete))
            return api.get();
    return nullptr;
}

ReponseHttp ServeurHttp::repondre(const RequeteHttp& requete)
{
    try {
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

bool ServeurHttp::repondreDiffere(RequeteHttp& requete, const QHttpServerRequest& request, QTcpSocket* socket)
{
    const auto api = std::find_if(m_apisDifferees.begin(), m_apisDifferees.end(),
                                  [&requete](const auto& a) { return a->concerne(requete); });
    if (api == m_apisDifferees.end())
        return false;
    ReponseDifferee reponse(makeResponder(request, socket), socket);
    try {
        verifierTaille(requete);
    } catch (...) {
        reponse.envoyer(reponsePourException(std::current_exception()));
        return true;
    }
    repondrePlusTard((*api)->traiter(std::move(requete)), std::move(reponse));
    return true;
}

bool ServeurHttp::lireEnParallele(ApiHttp& api,
                                  RequeteHttp& requete,
                                  const QHttpServerRequest& request,
                                  QTcpSocket* socket)
{
    Appelant appelant;
    try {
        verifierTaille(requete);
        appelant = m_acces->resoudre(requete);
    } catch (...) {
        return false; // answered here with the same failure
    }
    m_lectures->servir(api, std::move(requete), std::move(appelant), makeResponder(request, socket), socket);
    return true;
}

void ServeurHttp::definirCanalEcoute(std::unique_ptr<CanalEcoute> canal)
{
    m_ecoute = std::move(canal);
    m_ecoute->definirLectures(m_lectures.get());
    connect(this, &QAbstractHttpServer::newWebSocketConnection, m_ecoute.get(), [this] {
        while (hasPendingWebSocketConnections())
            m_ecoute->accueillir(nextPendingWebSocketConnection());
    });
}

bool ServeurHttp::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return m_ecoute && CanalEcoute::concerne(RequeteHttp::depuis(request));
    RequeteHttp requete = RequeteHttp::depuis(request);
    if (repondreDiffere(requete, request, socket))
        return true;
    if (m_lectures) {
        ApiHttp* api = apiDe(requete);
        if (api && api->lectureSeule(requete) && lireEnParallele(*api, requete, request, socket))
            return true;
    }
    ReponseHttp reponse;
    try {
        reponse = repondre(requete);
    } catch (...) {
        reponse = reponsePourException(std::current_exception());
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    ecrireReponse(responder, reponse);
    return true;
}

void ServeurHttp::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const ReponseHttp reponse = reponseErreur(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));
    QHttpServerResponder responder = makeResponder(request, socket);
    ecrireReponse(responder, reponse);
}
