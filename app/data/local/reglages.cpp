/*
 * Defines the application's setting keys, each pairing a stored name with the default that
 * lireReglage returns while nothing is stored. The header has to be included here, because a const
 * at namespace scope has internal linkage unless it was first declared extern. Renaming a key
 * orphans the value saved under the old name, while changing a default affects just the
 * installations that have stored nothing for it.
 */
#include "app/data/local/reglages.h"

namespace Reglages
{

const CleReglage<QString> hotePagesLegales{QStringLiteral("liens/hote_pages_legales"),
                                           QStringLiteral("talvo.app")};
const CleReglage<QString> emailSupport{QStringLiteral("liens/email_support"),
                                       QStringLiteral("support@talvo.app")};
const CleReglage<QString> domaineComptesClients{QStringLiteral("comptes_clients/domaine_email"),
                                                QStringLiteral("clients.talvo.app")};
// Has the same default as hotePagesLegales but its own stored name, so overriding one host leaves
// the other unchanged.
const CleReglage<QString> hoteWebPublic{QStringLiteral("liens/hote_web_public"), QStringLiteral("talvo.app")};
// Ends with a slash because the digits are appended directly.
const CleReglage<QString> baseLienWhatsapp{QStringLiteral("liens/base_lien_whatsapp"),
                                           QStringLiteral("https://wa.me/")};
// Has no final slash, since the path added to it begins with one; a slash here would give "//b/".
const CleReglage<QString> baseCataloguePublic{QStringLiteral("liens/base_catalogue_public"),
                                              QStringLiteral("https://catalogue.talvo.app")};
const CleReglage<QString> domaineYoutube{QStringLiteral("youtube/domaine"), QStringLiteral("youtube.com")};
const CleReglage<QString> hoteWebYoutube{QStringLiteral("youtube/hote_web"),
                                         QStringLiteral("www.youtube.com")};
const CleReglage<QString> domaineCourtYoutube{QStringLiteral("youtube/domaine_court"),
                                              QStringLiteral("youtu.be")};
// A separate list, not built from the three keys above: a domain changed there must be changed
// here too.
const CleReglage<QStringList> hotesYoutubeAcceptes{
    QStringLiteral("youtube/hotes_acceptes"),
    {QStringLiteral("youtube.com"), QStringLiteral("www.youtube.com"), QStringLiteral("m.youtube.com"),
     QStringLiteral("youtu.be"), QStringLiteral("www.youtube-nocookie.com")}};
// Holds scheme and port as well, unlike the host-only keys above.
const CleReglage<QString> hoteRest{QStringLiteral("rest/hote"), QStringLiteral("http://127.0.0.1:8080")};
const CleReglage<QString> projetBackend{QStringLiteral("rest/projet"), QStringLiteral("talvo-dev")};
const CleReglage<QString> regionFonctions{QStringLiteral("rest/region"), QStringLiteral("us-central1")};
const CleReglage<QString> cleApiWeb{QStringLiteral("backend/cle_api_web"), QString()};
const CleReglage<QString> bucketStockage{QStringLiteral("backend/bucket_stockage"),
                                         QStringLiteral("talvo-dev.appspot.com")};
const CleReglage<QString> versionTexteConsentement{
    QStringLiteral("consentement/version_texte"),
    QStringLiteral("[À REMPLACER PAR LE TEXTE LÉGAL DÉFINITIF] v0")};
// In milliseconds, so the default is 15 seconds.
const CleReglage<int> delaiReponseServeurMs{QStringLiteral("backend/delai_reponse_ms"), 15000};
const CleReglage<QRect> geometrieFenetre{QStringLiteral("fenetre/geometrie"), QRect()};
const CleReglage<bool> fenetreMaximisee{QStringLiteral("fenetre/maximisee"), false};

} // namespace Reglages
