#include "platform/cloud/transport_http.h"

#include <nlohmann/json.hpp>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "platform/cloud/codes_erreur_cloud.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/json_texte.h"

TransportHttp::TransportHttp(int delaiMs)
    : m_reseau(std::make_unique<QNetworkAccessManager>())
    , m_delaiMs(delaiMs)
{
}

TransportHttp::~TransportHttp() = default;

QCoro::Task<ReponseCloud>
TransportHttp::envoyer(QByteArray methode, QUrl url, QByteArray corps, Entetes entetes)
{
    QNetworkRequest requete(url);
    requete.setTransferTimeout(m_delaiMs);
    for (const auto& [nom, valeur] : entetes) {
        requete.setRawHeader(nom, valeur);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reponse(
        m_reseau->sendCustomRequest(requete, methode, corps), [](QNetworkReply* r) { r->deleteLater(); });
    QPointer<Joignabilite> joignabilite(&m_joignabilite);
    co_await reponse.get();
    const QVariant statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (joignabilite) {
        if (statut.isValid()) {
            joignabilite->signalerReponse();
        } else {
            joignabilite->signalerEchec();
        }
    }
    if (!statut.isValid()) {
        throw ErreurCloud(QStringLiteral("unavailable"),
                          QStringLiteral("Le serveur est injoignable (%1).").arg(reponse->errorString()), {},
                          true);
    }
    co_return ReponseCloud{statut.toInt(), reponse->readAll()};
}

void TransportHttp::definirSonde(QUrl url, int intervalleMs)
{
    m_joignabilite.definirSonde([this, url] { QCoro::connect(sonder(url), &m_joignabilite, [] {}); },
                                intervalleMs);
}

QCoro::Task<> TransportHttp::sonder(QUrl url)
{
    try {
        co_await envoyer(QByteArrayLiteral("GET"), url);
    } catch (const ErreurCloud&) {
        // Still unreachable: envoyer() has said so.
    }
}

ErreurCloud erreurDepuisReponse(const ReponseCloud& reponse)
{
    const auto json = nlohmann::ordered_json::parse(
        reponse.corps.constData(), reponse.corps.constData() + reponse.corps.size(), nullptr, false);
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
    return ErreurCloud(code, message, details);
}
