/*
 * Builds a RequeteHttp from Qt's request, then answers lookups on its headers and query
 * parameters. depuis splits the path while it is still percent-encoded and decodes each piece
 * afterwards, so the segments can be matched one by one.
 */
#include "backend/http/requete_http.h"

#include <QHttpServerRequest>
#include <QUrl>

namespace
{

QByteArray nomMethode(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "AUTRE";
    }
}

} // namespace

RequeteHttp RequeteHttp::depuis(const QHttpServerRequest& requete)
{
    RequeteHttp r;
    r.methode = nomMethode(requete.method());
    const QUrl url = requete.url();
    // Kept encoded until after the split, so that an encoded slash stays inside its segment:
    // "/v1/a%2Fb" gives {"v1", "a/b"}, not three segments.
    const QByteArray chemin = url.path(QUrl::FullyEncoded).toUtf8();
    const QList<QByteArray> morceaux = chemin.split('/');
    // A leading "/" gives an empty first piece; the others are kept (an empty segment is an error
    // that the APIs report).
    for (qsizetype i = 1; i < morceaux.size(); ++i)
        r.segments.push_back(QUrl::fromPercentEncoding(morceaux[i]));
    // Only one trailing empty segment goes: "/v1/" gives {"v1"}, but "/v1//" gives {"v1", ""}. The
    // path "/" keeps its single empty segment.
    if (!r.segments.isEmpty() && r.segments.back().isEmpty() && r.segments.size() > 1)
        r.segments.removeLast(); // a trailing "/"
    r.parametres = QUrlQuery(url);
    r.entetes = requete.headers();
    r.corps = requete.body();
    r.adresseDistante = requete.remoteAddress().toString();
    return r;
}

QByteArray RequeteHttp::entete(const QByteArray& nom) const
{
    // When a header is repeated, the first one wins.
    for (const auto& [cle, valeur] : entetes)
        if (cle.compare(nom, Qt::CaseInsensitive) == 0)
            return valeur;
    return {};
}

QStringList RequeteHttp::valeursParametre(const QString& cle) const
{
    return parametres.allQueryItemValues(cle, QUrl::FullyDecoded);
}

std::optional<QString> RequeteHttp::parametre(const QString& cle) const
{
    // Tells an absent parameter (nullopt) from one given without a value (an empty string). For a
    // repeated key the first value is returned; valeursParametre gives them all.
    if (!parametres.hasQueryItem(cle))
        return std::nullopt;
    return parametres.queryItemValue(cle, QUrl::FullyDecoded);
}
