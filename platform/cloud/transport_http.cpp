/*
 * Sends HTTP requests and records, after each one, whether the server could be reached. A request
 * without an answer throws "unavailable", whereas an answer is returned with its status code for
 * the caller to judge. erreurDepuisReponse then turns a refused answer into an ErreurCloud.
 */
#include "platform/cloud/transport_http.h"

#include <nlohmann/json.hpp>

#include <QPointer>

#include "platform/cloud/client_http.h"
#include "platform/cloud/codes_erreur_cloud.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/json_texte.h"

TransportHttp::TransportHttp(int delaiMs)
    : m_client(std::make_unique<ClientHttp>())
    , m_delaiMs(delaiMs)
{
}

// Defined here because destroying the unique_ptr needs the complete ClientHttp type.
TransportHttp::~TransportHttp() = default;

QCoro::Task<ReponseCloud>
TransportHttp::envoyer(QByteArray methode, QUrl url, QByteArray corps, Entetes entetes)
{
    // The transport may be destroyed while the request is awaited. The QPointer then becomes null,
    // and no member is touched after the wait without testing it.
    QPointer<Joignabilite> joignabilite(&m_joignabilite);
    ResultatHttp reponse = co_await m_client->envoyer(std::move(methode), std::move(url), std::move(corps),
                                                      std::move(entetes), m_delaiMs);
    const bool repondue = reponse.echec == EchecHttp::aucun;
    if (joignabilite) {
        if (repondue) {
            joignabilite->signalerReponse();
        } else {
            joignabilite->signalerEchec();
        }
    }
    if (!repondue) {
        throw ErreurCloud(QStringLiteral("unavailable"),
                          QStringLiteral("Le serveur est injoignable (%1).").arg(reponse.raison), {}, true);
    }
    co_return ReponseCloud{reponse.codeHttp, std::move(reponse.corps)};
}

void TransportHttp::definirSonde(QUrl url, int intervalleMs)
{
    // The callback is not a coroutine and cannot await the probe, so the task is handed to
    // QCoro::connect with nothing to do at its end.
    m_joignabilite.definirSonde([this, url] { QCoro::connect(sonder(url), &m_joignabilite, [] {}); },
                                intervalleMs);
}

QCoro::Task<> TransportHttp::sonder(QUrl url)
{
    try {
        // The answer itself is ignored: envoyer has already signalled that the server is
        // reachable.
        co_await envoyer(QByteArrayLiteral("GET"), url);
    } catch (const ErreurCloud&) {
        // Still unreachable: envoyer() has said so.
    }
}

ErreurCloud erreurDepuisReponse(const ReponseCloud& reponse, bool lecture)
{
    const auto json = nlohmann::ordered_json::parse(
        reponse.corps.constData(), reponse.corps.constData() + reponse.corps.size(), nullptr, false);
    // Code and message start from the HTTP status, so a body that is not JSON still gives a usable
    // error. The members of "error" then replace them one by one when they have the expected type.
    QString code = codeDepuisCodeHttp(reponse.codeHttp);
    QString message = QStringLiteral("Erreur du serveur (HTTP %1).").arg(reponse.codeHttp);
    Valeur details;
    if (json.is_object() && json.contains("error") && json["error"].is_object()) {
        const auto& e = json["error"];
        if (e.contains("status") && e["status"].is_string()) {
            code = codeDepuisStatut(QString::fromStdString(e["status"].get<std::string>()));
        }
        if (e.contains("message") && e["message"].is_string()) {
            message = QString::fromStdString(e["message"].get<std::string>());
        }
        if (e.contains("details")) {
            details = depuisJsonSimple(e["details"]);
        }
    }
    return ErreurCloud(code, messageDepuisRefus(code, message, lecture), details);
}
