/*
 * Calls one named server function over HTTP and returns its decoded result. The constructor fixes
 * the address prefix, and each call adds the function name to it, asks for a token, wraps the data
 * as {"data": ...} and posts it through the shared transport. A refused answer and an answer
 * without "result" both end in a thrown ErreurCloud, so a returned value means the function
 * answered.
 */
#include "platform/cloud/fonctions_cloud.h"

#include <nlohmann/json.hpp>
#include <utility>

#include <QUrl>

#include "platform/cloud/entete_id_operation.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/options_cloud.h"
#include "platform/cloud/transport_http.h"
#include "platform/values/json_texte.h"

using Json = nlohmann::ordered_json;

FonctionsCloud::FonctionsCloud(const OptionsCloud& options, TransportHttp& transport, FournisseurJeton jeton)
    : m_transport(transport)
    , m_jeton(std::move(jeton))
    , m_urlBase(options.urlBackend.toString(QUrl::StripTrailingSlash) + QLatin1Char('/') +
                QString::fromLatin1(QUrl::toPercentEncoding(options.projet)) + QLatin1Char('/') +
                QString::fromLatin1(QUrl::toPercentEncoding(options.region)) + QLatin1Char('/'))
{
}

// The parameters are taken by value because the coroutine suspends: references to the caller's
// temporaries could dangle by the time the request is built.
QCoro::Task<Valeur> FonctionsCloud::appeler(QString nom, Valeur donnees, QString idOperation)
{
    TransportHttp::Entetes entetes;
    entetes.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (!idOperation.isEmpty()) {
        entetes.append({enteteIdOperation, idOperation.toUtf8()});
    }
    // The token is asked for on each call and not kept here; an empty one sends the request
    // without an Authorization header.
    const QString jeton = co_await m_jeton();
    if (!jeton.isEmpty()) {
        entetes.append({"Authorization", "Bearer " + jeton.toUtf8()});
    }
    Json corps = Json::object();
    corps["data"] = versJsonSimple(donnees);
    // The name is encoded as a single segment ("a/b" becomes "a%2Fb"), and fromEncoded keeps that
    // escape instead of encoding the '%' again.
    const QUrl url =
        QUrl::fromEncoded((m_urlBase + QString::fromLatin1(QUrl::toPercentEncoding(nom))).toUtf8());
    const ReponseCloud r =
        co_await m_transport.envoyer("POST", url, QByteArray::fromStdString(corps.dump()), entetes);
    if (!r.reussie()) {
        throw erreurDepuisReponse(r, false);
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so takes the same error path as a missing "result". A "result" that is present but null
    // is accepted.
    const Json j = Json::parse(r.corps.constData(), r.corps.constData() + r.corps.size(), nullptr, false);
    if (!j.is_object() || !j.contains("result")) {
        throw ErreurCloud(QStringLiteral("internal"),
                          QStringLiteral("La réponse de la fonction n'a pas de résultat."));
    }
    co_return depuisJsonSimple(j["result"]);
}
