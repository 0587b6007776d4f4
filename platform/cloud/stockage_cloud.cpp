/*
 * Uploads, locates and deletes files of a Firebase Storage bucket over HTTP. The three public
 * operations build an address suffix and, for an upload, a body, then go through envoyer. That
 * method asks for the token, adds the headers and turns an unsuccessful answer into an exception,
 * so its callers only handle successful bodies.
 */
#include "platform/cloud/stockage_cloud.h"

#include <nlohmann/json.hpp>
#include <utility>

#include <QUuid>

#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/options_cloud.h"
#include "platform/cloud/transport_http.h"

using Json = nlohmann::ordered_json;

namespace
{

// Slashes are encoded too, so a full path fits in one URL segment: "boutiques/b1/logo.png" becomes
// "boutiques%2Fb1%2Flogo.png".
QString encoder(const QString& t)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(t));
}

} // namespace

StockageCloud::StockageCloud(const OptionsCloud& options, TransportHttp& transport, FournisseurJeton jeton)
    : m_transport(transport)
    , m_jeton(std::move(jeton))
    , m_urlObjets(options.urlBackend.toString(QUrl::StripTrailingSlash) + QStringLiteral("/v0/b/") +
                  encoder(options.bucket) + QStringLiteral("/o"))
{
}

QCoro::Task<QByteArray>
StockageCloud::envoyer(QByteArray methode, QString suffixe, QByteArray corps, QByteArray typeContenu)
{
    TransportHttp::Entetes entetes;
    // The token is requested again for each call rather than kept. An empty one sends the request
    // without an Authorization header.
    const QString jeton = co_await m_jeton();
    if (!jeton.isEmpty()) {
        entetes.append({"Authorization", "Firebase " + jeton.toUtf8()});
    }
    if (!typeContenu.isEmpty()) {
        entetes.append({"Content-Type", typeContenu});
        entetes.append(qMakePair(QByteArray("X-Goog-Upload-Protocol"), QByteArray("multipart")));
    }
    // Must be read before methode is moved into the call below.
    const bool lecture = methode == "GET";
    const ReponseCloud r = co_await m_transport.envoyer(
        std::move(methode), QUrl::fromEncoded((m_urlObjets + suffixe).toUtf8()), std::move(corps), entetes);
    if (!r.reussie()) {
        throw erreurDepuisReponse(r, lecture);
    }
    co_return r.corps;
}

QCoro::Task<> StockageCloud::televerser(QString chemin, QByteArray contenu, QString typeContenu)
{
    // A new random boundary for each upload, since contenu is inserted as it is, without being
    // searched for the delimiter.
    const QByteArray frontiere = QUuid::createUuid().toByteArray(QUuid::Id128);
    const Json metadonnees = {{"name", chemin.toStdString()}, {"contentType", typeContenu.toStdString()}};
    QByteArray corps;
    // Two parts follow: the JSON metadata, then the file's bytes. The blank line ends each part's
    // headers, and the final "--" after the boundary closes the body.
    corps += "--" + frontiere + "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n";
    corps += QByteArray::fromStdString(metadonnees.dump()) + "\r\n";
    corps += "--" + frontiere + "\r\nContent-Type: " + typeContenu.toUtf8() + "\r\n\r\n";
    corps += contenu + "\r\n--" + frontiere + "--";
    co_await envoyer("POST", QStringLiteral("?name=") + encoder(chemin), corps,
                     "multipart/related; boundary=" + frontiere);
}

QCoro::Task<QUrl> StockageCloud::adresseTelechargement(QString chemin)
{
    const QByteArray corps = co_await envoyer("GET", QLatin1Char('/') + encoder(chemin), {}, {});
    // An unreadable body gives a discarded value, which is not an object, so it ends in the same
    // "not-found" as a file without a token.
    const Json j = Json::parse(corps.constData(), corps.constData() + corps.size(), nullptr, false);
    const QString jetons = j.is_object() && j.contains("downloadTokens") && j["downloadTokens"].is_string()
                               ? QString::fromStdString(j["downloadTokens"].get<std::string>())
                               : QString();
    if (jetons.isEmpty()) {
        throw ErreurCloud(QStringLiteral("not-found"),
                          QStringLiteral("Le fichier « %1 » n'a pas d'adresse publique.").arg(chemin));
    }
    // downloadTokens may list several tokens separated by commas; "t1,t2" gives an address with
    // t1.
    co_return QUrl::fromEncoded((m_urlObjets + QLatin1Char('/') + encoder(chemin) +
                                 QStringLiteral("?alt=media&token=") +
                                 encoder(jetons.section(QLatin1Char(','), 0, 0)))
                                    .toUtf8());
}

QCoro::Task<> StockageCloud::supprimer(QString chemin)
{
    co_await envoyer("DELETE", QLatin1Char('/') + encoder(chemin), {}, {});
}
