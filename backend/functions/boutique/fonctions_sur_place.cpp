/*
 * Manages the access tokens of a shop's on-site ordering tablets and the switch that turns the
 * mode on for the shop. A super-administrator sets the switch; the owner then creates, lists and
 * revokes tokens. A token leaves the backend in clear only in the answer that creates it, since
 * the store keeps just a keyed hash. Verification hashes the presented token with the same key and
 * looks for an equal hash, then requires both an active token and an active mode.
 */
#include "backend/functions/boutique/fonctions_sur_place.h"

#include <algorithm>
#include <sodium.h>

#include <QSettings>

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/store/requete_structuree.h"
#include "platform/values/horodatage.h"

namespace
{

const QString collectionJetons = QStringLiteral("jetons_sur_place");
// Kept in a collection of its own, so the queries on the tokens' collection do not return the key
// among the tokens.
const QString cheminCleJetons = QStringLiteral("jetons_sur_place_cle/hachage");
constexpr int maximumActifs = 5;

QString cheminMode(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/catalogue_public/sur_place").arg(boutiqueId);
}

// A missing field and one of another type both read as an empty string, so callers test only for
// emptiness.
QString texteDe(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

QString boutiqueDemandee(const ArgumentsFonction& arguments)
{
    return arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
}

Carte boutique(ContexteFonction& contexte, const QString& boutiqueId)
{
    const auto b = contexte.lire(QStringLiteral("boutiques/") + boutiqueId);
    if (!b)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    return b->champs;
}

// Needs a call that has an appelant. A shop without proprietaire_uid matches nobody, as the
// comparison is with a text value.
bool estProprietaire(ContexteFonction& contexte, const Carte& b)
{
    return b.valeur(QStringLiteral("proprietaire_uid")) == Valeur(contexte.appelant()->uid);
}

// A missing shop fails as Introuvable inside boutique(), before ownership is compared.
void exigerProprietaire(ContexteFonction& contexte, const QString& boutiqueId)
{
    if (!estProprietaire(contexte, boutique(contexte, boutiqueId)))
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée au propriétaire de la boutique."));
}

// Only a stored boolean true turns the mode on; a missing document, a missing field or another
// type means off.
bool modeActif(ContexteFonction& contexte, const QString& boutiqueId)
{
    const auto mode = contexte.lire(cheminMode(boutiqueId));
    return mode && mode->champs.valeur(QStringLiteral("actif")) == Valeur(true);
}

// The backend's key of the tokens' hashes, made at first use.
QByteArray cleHachage(ContexteFonction& contexte)
{
    if (const auto document = contexte.lire(cheminCleJetons)) {
        const Valeur cle = document->champs.valeur(QStringLiteral("cle"));
        // A stored value of another type or length is not used and a new key replaces it. The
        // hashes already stored depend on the old key, so tokens issued before such a change no
        // longer match.
        if (cle.estOctets() && cle.versOctets().size() == crypto_auth_hmacsha256_KEYBYTES)
            return cle.versOctets();
    }
    QByteArray cle(crypto_auth_hmacsha256_KEYBYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_keygen(reinterpret_cast<unsigned char*>(cle.data()));
    // Creating and verifying a token both come through here, so a verification can also write to
    // the store when no key exists yet.
    Ecriture e;
    e.chemin = cheminCleJetons;
    e.champs = Carte{{QStringLiteral("cle"), Valeur::octets(cle)}};
    contexte.ecrire(std::move(e));
    return cle;
}

// The same key and token always give the same text, which is what lets a token be found by an
// equality query. The 32 bytes of the HMAC-SHA256 become 64 hexadecimal characters; changing this
// encoding would orphan the stored hashes.
QString empreinte(const QByteArray& cle, const QString& jeton)
{
    const QByteArray octets = jeton.toUtf8();
    QByteArray mac(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(mac.data()),
                           reinterpret_cast<const unsigned char*>(octets.constData()),
                           static_cast<unsigned long long>(octets.size()),
                           reinterpret_cast<const unsigned char*>(cle.constData()));
    return QString::fromLatin1(mac.toHex());
}

// Serves two lookups: by boutique_id for the tokens of a shop, revoked ones included, and by
// empreinte for the token being presented. Callers filter on actif themselves.
QList<DocumentStocke> jetonsDe(ContexteFonction& contexte, const QString& champ, const Valeur& valeur)
{
    RequeteStructuree requete;
    requete.collectionId = collectionJetons;
    Filtre filtre;
    filtre.champ = CheminChamp{{champ}, champ};
    filtre.operateur = Filtre::Operateur::Egal;
    filtre.valeur = valeur;
    requete.filtre = filtre;
    return contexte.executer(requete).documents;
}

// A date that was never set gives an empty value rather than zero, so a token still active shows
// no revocation date instead of one in 1970.
Valeur millisecondes(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estHorodatage() ? Valeur(v.versHorodatage().millisecondes()) : Valeur();
}

Valeur lireSurPlaceBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDemandee(arguments);
    // The shop is loaded before the rights are tested, so an unknown id gives Introuvable whoever
    // is calling.
    const Carte b = boutique(contexte, boutiqueId);
    if (!contexte.appelant()->estSupraAdmin() && !estProprietaire(contexte, b))
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée au propriétaire de la boutique."));
    return Carte{{QStringLiteral("actif"), modeActif(contexte, boutiqueId)}};
}

Valeur definirSurPlaceBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDemandee(arguments);
    const bool actif = arguments.booleen(QStringLiteral("actif"));
    // Unlike reading the mode, changing it is closed to the owner, who can only work with tokens
    // once it is on.
    if (!contexte.appelant()->estSupraAdmin())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée au super-administrateur."));
    // The result is dropped on purpose: the call is there to throw when the shop does not exist,
    // so that no mode is written under an unknown id.
    boutique(contexte, boutiqueId);
    Ecriture e;
    e.chemin = cheminMode(boutiqueId);
    e.champs = Carte{{QStringLiteral("actif"), actif},
                     {QStringLiteral("auteur_id"), contexte.appelant()->uid},
                     {QStringLiteral("modif_timestamp"), contexte.maintenant()}};
    contexte.ecrire(std::move(e));
    return Carte{{QStringLiteral("actif"), actif}};
}

Valeur listerJetonsSurPlace(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDemandee(arguments);
    exigerProprietaire(contexte, boutiqueId);
    QList<DocumentStocke> documents = jetonsDe(contexte, QStringLiteral("boutique_id"), Valeur(boutiqueId));
    // Newest first; tokens created at the same instant keep the order the query gave them.
    std::stable_sort(documents.begin(), documents.end(),
                     [](const DocumentStocke& a, const DocumentStocke& b) {
                         return a.champs.valeur(QStringLiteral("date_creation")).versHorodatage() >
                                b.champs.valeur(QStringLiteral("date_creation")).versHorodatage();
                     });
    Liste jetons;
    for (const DocumentStocke& d : documents) {
        const Carte& c = d.champs;
        // The fields are picked one by one, so neither the hash nor the shop id goes out with the
        // list. The token itself could not be listed, as it is not stored.
        jetons.push_back(Valeur(
            Carte{{QStringLiteral("jetonId"), d.chemin.section(QLatin1Char('/'), -1)},
                  {QStringLiteral("libelle"), texteDe(c, QStringLiteral("libelle"))},
                  {QStringLiteral("actif"), c.valeur(QStringLiteral("actif")) == Valeur(true)},
                  {QStringLiteral("date_creation"), millisecondes(c, QStringLiteral("date_creation"))},
                  {QStringLiteral("date_revocation"), millisecondes(c, QStringLiteral("date_revocation"))},
                  {QStringLiteral("nb_utilisations"), c.valeur(QStringLiteral("nb_utilisations"))},
                  {QStringLiteral("derniere_utilisation"),
                   millisecondes(c, QStringLiteral("derniere_utilisation"))}}));
    }
    return Carte{{QStringLiteral("jetons"), Valeur(std::move(jetons))}};
}

Valeur
creerJetonSurPlace(ContexteFonction& contexte, const Valeur& donnees, const QString& baseCataloguePublic)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDemandee(arguments);
    exigerProprietaire(contexte, boutiqueId);
    const QString libelle = arguments.texte(QStringLiteral("libelle")).trimmed();
    // Creation alone depends on the mode: listing and revoking do not test it, so an owner can
    // still revoke tablets after the mode is switched off.
    if (!modeActif(contexte, boutiqueId))
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Le mode commande sur place n'est pas activé pour votre boutique."));
    // Measured after trimming, both bounds included: 2 and 40 characters pass, 1 and 41 do not.
    if (libelle.size() < 2 || libelle.size() > 40)
        throw ErreurFonction(CodeStatut::ArgumentInvalide,
                             QStringLiteral("Le nom doit faire de 2 à 40 caractères."));
    const QList<DocumentStocke> existants =
        jetonsDe(contexte, QStringLiteral("boutique_id"), Valeur(boutiqueId));
    // Revoked tokens stay in the store but do not count: 4 active and 10 revoked leave room for
    // one more, 5 active do not.
    const auto actifs = std::count_if(existants.begin(), existants.end(), [](const DocumentStocke& d) {
        return d.champs.valeur(QStringLiteral("actif")) == Valeur(true);
    });
    if (actifs >= maximumActifs)
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Maximum 5 tablettes actives. Révoquez-en une pour en ajouter une nouvelle."));

    // 32 random bytes give 43 characters of base64url once the padding is dropped, an alphabet
    // that needs no escaping in the link built below.
    QByteArray aleatoire(32, Qt::Uninitialized);
    randombytes_buf(aleatoire.data(), static_cast<size_t>(aleatoire.size()));
    const QString jeton = QString::fromLatin1(
        aleatoire.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The identifier is drawn separately from the token, so it can appear in lists and revocation
    // requests without revealing anything of it. 16 bytes give 32 hexadecimal characters.
    QByteArray idOctets(16, Qt::Uninitialized);
    randombytes_buf(idOctets.data(), static_cast<size_t>(idOctets.size()));
    const QString jetonId = QString::fromLatin1(idOctets.toHex());
    Ecriture e;
    e.chemin = collectionJetons + QLatin1Char('/') + jetonId;
    // Only the hash of the token is written, so the clear text cannot be recovered from this
    // document. date_revocation is absent until the token is revoked.
    e.champs = Carte{{QStringLiteral("boutique_id"), boutiqueId},
                     {QStringLiteral("libelle"), libelle},
                     {QStringLiteral("actif"), true},
                     {QStringLiteral("date_creation"), contexte.maintenant()},
                     {QStringLiteral("nb_utilisations"), 0},
                     {QStringLiteral("empreinte"), empreinte(cleHachage(contexte), jeton)}};
    contexte.ecrire(std::move(e));

    // The one answer that carries the token in clear: if the caller loses it, a new token has to
    // be created.
    Carte reponse{{QStringLiteral("jetonId"), jetonId}, {QStringLiteral("jeton"), jeton}};
    const auto reglages =
        contexte.lire(QStringLiteral("boutiques/%1/catalogue_public/reglages").arg(boutiqueId));
    const QString lien = reglages ? texteDe(reglages->champs, QStringLiteral("lien_lisible")) : QString();
    // Without a readable link no full address can be built; the answer then lacks lienComplet but
    // still holds the token, which has already been stored.
    if (!lien.isEmpty()) {
        // The token follows the '#': browsers keep that part of an address to themselves and do
        // not send it in the request for the page.
        const QString complet =
            baseCataloguePublic + QStringLiteral("/b/") + lien + QStringLiteral("/sur-place#jeton=") + jeton;
        reponse.inserer(QStringLiteral("lienComplet"), complet);
    }
    return reponse;
}

Valeur revoquerJetonSurPlace(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDemandee(arguments);
    exigerProprietaire(contexte, boutiqueId);
    const QString jetonId =
        arguments.identifiant(QStringLiteral("jetonId"), QStringLiteral("Tablette introuvable."));
    const QString chemin = collectionJetons + QLatin1Char('/') + jetonId;
    const auto document = contexte.lire(chemin);
    // A token of another shop gets the same error as an unknown one, so an owner cannot learn that
    // it exists.
    if (!document || document->champs.valeur(QStringLiteral("boutique_id")) != Valeur(boutiqueId))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Tablette introuvable."));
    // Revoking twice succeeds without writing, which keeps the date of the first revocation.
    if (document->champs.valeur(QStringLiteral("actif")) != Valeur(true))
        return Carte{};
    // The changes are made on a copy of the stored fields, so the label, the hash and the usage
    // count are written back with them. The document is kept, and the list still shows the tablet
    // as inactive.
    Carte champs = document->champs;
    champs[QStringLiteral("actif")] = false;
    champs[QStringLiteral("date_revocation")] = contexte.maintenant();
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    contexte.ecrire(std::move(e));
    return Carte{};
}

} // namespace

void enregistrerFonctionsSurPlace(RegistreFonctions& registre)
{
    // The public catalogue's address is the application's setting (the same settings when the backend
    // runs inside the application), read once here.
    const QString baseCataloguePublic = QSettings()
                                            .value(QStringLiteral("liens/base_catalogue_public"),
                                                   QStringLiteral("https://catalogue.talvo.app"))
                                            .toString();
    registre.enregistrer(QStringLiteral("lireSurPlaceBoutique"), lireSurPlaceBoutique);
    registre.enregistrer(QStringLiteral("definirSurPlaceBoutique"), definirSurPlaceBoutique);
    registre.enregistrer(QStringLiteral("listerJetonsSurPlace"), listerJetonsSurPlace);
    // The address is captured by value because the handler is called after this function, and its
    // local variable, are gone. A change of the setting is seen only at the next registration.
    registre.enregistrer(QStringLiteral("creerJetonSurPlace"),
                         [baseCataloguePublic](ContexteFonction& contexte, const Valeur& donnees) {
                             return creerJetonSurPlace(contexte, donnees, baseCataloguePublic);
                         });
    registre.enregistrer(QStringLiteral("revoquerJetonSurPlace"), revoquerJetonSurPlace);
}

// Returns the id of the token's document, not the shop, or nothing when the token is refused. The
// reason for a refusal is not told, and the usage fields are not updated here.
std::optional<QString> verifierJetonSurPlace(ContexteFonction& contexte, const QString& jeton)
{
    // Tested first so that an empty token costs neither a query nor the creation of a key.
    if (jeton.isEmpty())
        return std::nullopt;
    const QList<DocumentStocke> trouves =
        jetonsDe(contexte, QStringLiteral("empreinte"), Valeur(empreinte(cleHachage(contexte), jeton)));
    // Both conditions are read at each verification, so a revocation or a switched-off mode
    // applies from the next one. Switching the mode back on makes the tokens that were not revoked
    // valid again.
    for (const DocumentStocke& d : trouves)
        if (d.champs.valeur(QStringLiteral("actif")) == Valeur(true) &&
            modeActif(contexte, texteDe(d.champs, QStringLiteral("boutique_id"))))
            return d.chemin.section(QLatin1Char('/'), -1);
    return std::nullopt;
}
