/*
 * Turns what the user pasted into a video identifier or a French error message, and an identifier
 * back into a watch address. analyserSaisieYoutube tries the text as a bare identifier first, then
 * as an address, whose scheme, host and path are checked in that order. Hosts and domains come
 * from the settings, in the messages as well as in the checks.
 */
#include "app/core/utils/texte/youtube_utils.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "app/data/local/reglages.h"

namespace
{

QString parentheseDomaines()
{
    return QStringLiteral("(%1 ou %2)")
        .arg(lireReglage(Reglages::domaineYoutube), lireReglage(Reglages::domaineCourtYoutube));
}

QString erreurAdresseNonReconnue()
{
    return QStringLiteral("Adresse YouTube non reconnue. Collez un lien YouTube complet %1"
                          " ou l'identifiant de la vidéo (11 caractères).")
        .arg(parentheseDomaines());
}

QString erreurAutreSite()
{
    return QStringLiteral("Seules les adresses YouTube sont acceptées %1.").arg(parentheseDomaines());
}

std::optional<QString> identifiantCandidat(const QUrl& adresse, const QString& hote)
{
    // Skipping empty parts drops the one before the leading slash, so /shorts/ID gives "shorts"
    // and "ID".
    const QStringList segments = adresse.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    // hote arrives in lower case, so the setting must be in lower case to match. On the short
    // domain the identifier is the first path segment.
    if (hote == lireReglage(Reglages::domaineCourtYoutube)) {
        if (segments.isEmpty()) {
            return std::nullopt;
        }
        return segments.first();
    }
    if (segments.isEmpty()) {
        return std::nullopt;
    }
    if (segments.first() == u"watch") {
        const QUrlQuery requete(adresse);
        if (!requete.hasQueryItem(QStringLiteral("v"))) {
            return std::nullopt;
        }
        return requete.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    }
    // The size test guards at(1): /shorts alone gives no candidate.
    if ((segments.first() == u"shorts" || segments.first() == u"embed") && segments.size() >= 2) {
        return segments.at(1);
    }
    return std::nullopt;
}

} // namespace

// The default constructor is private, so a result starts from succes or echec, and each fills a
// single field.
ResultatYoutube ResultatYoutube::succes(QString identifiant)
{
    ResultatYoutube r;
    r.m_identifiant = std::move(identifiant);
    return r;
}

ResultatYoutube ResultatYoutube::echec(QString message)
{
    ResultatYoutube r;
    r.m_erreur = std::move(message);
    return r;
}

bool estIdYoutubeValide(const QString& texte)
{
    // Static, so the pattern is built once and reused by later calls.
    static const QRegularExpression motif(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return motif.match(texte).hasMatch();
}

std::optional<QString> urlYoutubePourOuverture(const QString& identifiant)
{
    if (!estIdYoutubeValide(identifiant)) {
        return std::nullopt;
    }
    QUrl adresse;
    adresse.setScheme(QStringLiteral("https"));
    adresse.setHost(lireReglage(Reglages::hoteWebYoutube));
    adresse.setPath(QStringLiteral("/watch"));
    QUrlQuery requete;
    requete.addQueryItem(QStringLiteral("v"), identifiant);
    adresse.setQuery(requete);
    return adresse.toString();
}

ResultatYoutube analyserSaisieYoutube(const QString& saisie)
{
    QString texte = saisie.trimmed();
    if (texte.isEmpty()) {
        return ResultatYoutube::echec(QStringLiteral("Saisissez une adresse YouTube."));
    }
    if (estIdYoutubeValide(texte)) {
        return ResultatYoutube::succes(texte);
    }
    // Without a scheme, QUrl would read the host as the start of a relative path and host() would
    // be empty.
    if (!texte.contains(u"://")) {
        texte.prepend(QStringLiteral("https://"));
    }
    const QUrl adresse(texte, QUrl::StrictMode);
    const QString schema = adresse.scheme().toLower();
    // port() is -1 only when the address names no port, so even an explicit :443 is refused.
    if (!adresse.isValid() || (schema != u"http" && schema != u"https") || !adresse.userInfo().isEmpty() ||
        adresse.port() != -1) {
        return ResultatYoutube::echec(erreurAdresseNonReconnue());
    }
    const QString hote = adresse.host().toLower();
    if (!lireReglage(Reglages::hotesYoutubeAcceptes).contains(hote)) {
        return ResultatYoutube::echec(erreurAutreSite());
    }
    const auto candidat = identifiantCandidat(adresse, hote);
    // identifiantCandidat only cuts the candidate out of the address; its form is checked here.
    if (!candidat || !estIdYoutubeValide(*candidat)) {
        return ResultatYoutube::echec(QStringLiteral(
            "Identifiant de vidéo introuvable ou incorrect (il doit contenir 11 caractères)."));
    }
    return ResultatYoutube::succes(*candidat);
}
