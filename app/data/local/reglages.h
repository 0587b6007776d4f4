#pragma once

#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

// The application's settings: one typed key per setting, with its stored name and its default.
// Values are read from the application's QSettings; a missing value gives the default.
template <typename T> struct CleReglage {
    QString nom;
    T defaut;
};

namespace Reglages
{

// Host of the legal pages (addresses use https).
extern const CleReglage<QString> hotePagesLegales;
// The support e-mail address named to a dealer who refuses the contract.
extern const CleReglage<QString> emailSupport;
// Domain of the synthetic e-mail (<uid>@domain) of a client account created without one.
extern const CleReglage<QString> domaineComptesClients;
// Host of the product's public web pages (addresses use https), such as the profile-completion page.
extern const CleReglage<QString> hoteWebPublic;
// Click-to-chat base address of the messaging service; the number's digits follow it directly.
extern const CleReglage<QString> baseLienWhatsapp;
// HTTPS base address of the public catalogues; "/b/" and the shop's readable link follow it.
extern const CleReglage<QString> baseCataloguePublic;
// Video site: main domain, main web host, short-link domain, and the accepted host forms.
extern const CleReglage<QString> domaineYoutube;
extern const CleReglage<QString> hoteWebYoutube;
extern const CleReglage<QString> domaineCourtYoutube;
extern const CleReglage<QStringList> hotesYoutubeAcceptes;
// Backend REST root (scheme, host, port); the embedded backend's address replaces it at start-up.
extern const CleReglage<QString> hoteRest;
// Backend project identifier and server functions' region.
extern const CleReglage<QString> projetBackend;
extern const CleReglage<QString> regionFonctions;
// The backend's web API key (sent with the account requests; none by default) and file-storage bucket.
extern const CleReglage<QString> cleApiWeb;
extern const CleReglage<QString> bucketStockage;
// Version of the legal text recorded with the data-protection consent given at registration.
extern const CleReglage<QString> versionTexteConsentement;
// How long a request of the document kit may go unanswered before it fails as "server unreachable"
// (server-function calls and REST document creations have no limit).
extern const CleReglage<int> delaiReponseServeurMs;
// The main window's last geometry (none stored: an empty rectangle) and whether it was maximised.
extern const CleReglage<QRect> geometrieFenetre;
extern const CleReglage<bool> fenetreMaximisee;

} // namespace Reglages

template <typename T> T lireReglage(const CleReglage<T>& cle)
{
    return QSettings().value(cle.nom, QVariant::fromValue(cle.defaut)).template value<T>();
}

template <typename T> void ecrireReglage(const CleReglage<T>& cle, const T& valeur)
{
    QSettings().setValue(cle.nom, QVariant::fromValue(valeur));
}
