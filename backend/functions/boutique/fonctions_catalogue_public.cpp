/*
 * Lets a shop's owner edit one settings document, and reserves the catalogue slug in a second
 * document named after the slug. A call first checks ownership, then loads the stored settings,
 * changes its own keys and hands the map to enregistrer, which stamps it and writes it back whole.
 * The load has to come before the write, because the settings written by the other functions
 * travel in that same map. The functions also build on one another: a slug must be stored before
 * the catalogue can be switched on, and the catalogue must be on before requests can be.
 */
#include "backend/functions/boutique/fonctions_catalogue_public.h"

#include <QRegularExpression>

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "platform/reference/lien_catalogue.h"

namespace
{

const QString champLien = QStringLiteral("lien_lisible");
const QString champActif = QStringLiteral("actif");
const QString champDemandes = QStringLiteral("demandes_actives");
const QString champNumero = QStringLiteral("whatsapp_numero");
const QString champWhatsapp = QStringLiteral("whatsapp_actif");

QString cheminReglages(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/catalogue_public/reglages").arg(boutiqueId);
}

// The slug is itself the document id, so two shops cannot hold the same one, and checking that it
// is free takes one read instead of a query.
QString cheminLien(const QString& lien)
{
    return QStringLiteral("liens_catalogue/") + lien;
}

// The shop's id, when the caller is its owner.
QString boutiqueDuProprietaire(ContexteFonction& contexte, const ArgumentsFonction& arguments)
{
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const auto boutique = contexte.lire(QStringLiteral("boutiques/") + boutiqueId);
    if (!boutique)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    // A shop document without proprietaire_uid fails this comparison too, so it is refused rather
    // than treated as ownerless.
    if (boutique->champs.valeur(QStringLiteral("proprietaire_uid")) != Valeur(contexte.appelant()->uid))
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée au propriétaire de la boutique."));
    return boutiqueId;
}

// A shop without stored settings gives an empty map, so its first call starts from nothing and the
// later write creates the document.
Carte reglagesDe(ContexteFonction& contexte, const QString& boutiqueId)
{
    const auto reglages = contexte.lire(cheminReglages(boutiqueId));
    return reglages ? reglages->champs : Carte();
}

// Absent, non-text and blank values all come back as an empty string, so callers need a single
// isEmpty() test.
QString texteDe(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Expects the complete settings, not just the changed keys: the write has no mask, so a key left
// out of the map would not survive. It has no precondition either, which lets it serve for both
// creation and update.
void enregistrer(ContexteFonction& contexte,
                 const QString& boutiqueId,
                 Carte reglages,
                 const QString& appareilId)
{
    // Given a starting value only when absent. A value already stored is carried through
    // unchanged, since these functions do not work it out.
    if (!reglages.contient(QStringLiteral("vitrine_limite_atteinte")))
        reglages[QStringLiteral("vitrine_limite_atteinte")] = false;
    reglages[QStringLiteral("auteur_id")] = contexte.appelant()->uid;
    reglages[QStringLiteral("appareil_id")] = appareilId;
    reglages[QStringLiteral("modif_timestamp")] = contexte.maintenant();
    Ecriture e;
    e.chemin = cheminReglages(boutiqueId);
    e.champs = std::move(reglages);
    contexte.ecrire(std::move(e));
}

// Optional: an absent device id is stored as an empty string, and a longer one is cut to its first
// 200 characters rather than refused.
QString appareil(const ArgumentsFonction& arguments)
{
    return arguments.texteOptionnel(QStringLiteral("appareilId")).value_or(QString()).left(200);
}

// Keeps two documents in step: the reservation under the slug, which names the shop, and the
// settings, which name the slug.
Valeur definirLienCatalogue(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDuProprietaire(contexte, arguments);
    const QString lien = arguments.texte(QStringLiteral("lien"));
    if (!lienCatalogueValide(lien))
        throw ErreurFonction(CodeStatut::ArgumentInvalide, messageLienCatalogueInvalide());
    Carte reglages = reglagesDe(contexte, boutiqueId);
    const QString ancien = texteDe(reglages, champLien);
    // Sending the current slug again succeeds without a write, so the author, device and time
    // stamps stay as they were.
    if (ancien == lien)
        return Carte{};
    // A reservation already in this shop's name is accepted and simply rewritten below; only
    // another shop's blocks the change.
    const auto titulaire = contexte.lire(cheminLien(lien));
    if (titulaire && titulaire->champs.valeur(QStringLiteral("boutique_id")) != Valeur(boutiqueId))
        throw ErreurFonction(CodeStatut::DejaExistant,
                             QStringLiteral("Ce lien est déjà utilisé par une autre boutique."));
    // Going from "alpha" to "beta" deletes liens_catalogue/alpha, writes liens_catalogue/beta,
    // then stores "beta". Without the deletion the shop would go on holding "alpha" and no other
    // shop could take it.
    if (!ancien.isEmpty()) {
        Ecriture liberation;
        liberation.genre = Ecriture::Genre::Suppression;
        liberation.chemin = cheminLien(ancien);
        contexte.ecrire(std::move(liberation));
    }
    Ecriture reservation;
    reservation.chemin = cheminLien(lien);
    reservation.champs = Carte{{QStringLiteral("boutique_id"), boutiqueId}};
    contexte.ecrire(std::move(reservation));
    reglages[champLien] = lien;
    enregistrer(contexte, boutiqueId, std::move(reglages), appareil(arguments));
    return Carte{};
}

Valeur definirCatalogueActif(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDuProprietaire(contexte, arguments);
    const bool actif = arguments.booleen(QStringLiteral("actif"));
    Carte reglages = reglagesDe(contexte, boutiqueId);
    // Only switching on is checked; switching off works in any state and leaves the slug reserved.
    if (actif && texteDe(reglages, champLien).isEmpty())
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Définissez d'abord un lien lisible pour pouvoir activer le catalogue."));
    reglages[champActif] = actif;
    enregistrer(contexte, boutiqueId, std::move(reglages), appareil(arguments));
    return Carte{};
}

Valeur definirDemandesActives(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDuProprietaire(contexte, arguments);
    const bool actif = arguments.booleen(QStringLiteral("actif"));
    Carte reglages = reglagesDe(contexte, boutiqueId);
    // Comparing with true makes an absent or non-boolean actif count as inactive, so a shop
    // without settings is refused here.
    if (actif && reglages.valeur(champActif) != Valeur(true))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Activez d'abord le catalogue."));
    reglages[champDemandes] = actif;
    enregistrer(contexte, boutiqueId, std::move(reglages), appareil(arguments));
    return Carte{};
}

Valeur definirWhatsappCatalogue(ContexteFonction& contexte, const Valeur& donnees)
{
    // Digits only, without a plus sign or spaces: "33612345678" passes with 11 digits,
    // "+33612345678" does not. Static, so the pattern is built once for all calls.
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{8,15}$"));
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = boutiqueDuProprietaire(contexte, arguments);
    const QString numero = arguments.texte(QStringLiteral("numero"));
    const bool actif = arguments.booleen(QStringLiteral("actif"));
    // An empty number skips the format check because it is the way to clear the stored one. The
    // next test then allows it only with the button off.
    if (!numero.isEmpty() && !chiffres.match(numero).hasMatch())
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Numéro invalide."));
    if (actif && numero.isEmpty())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Enregistrez d'abord un numéro."));
    Carte reglages = reglagesDe(contexte, boutiqueId);
    reglages[champNumero] = numero;
    reglages[champWhatsapp] = actif;
    enregistrer(contexte, boutiqueId, std::move(reglages), appareil(arguments));
    return Carte{};
}

} // namespace

void enregistrerFonctionsCataloguePublic(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("definirLienCatalogue"), definirLienCatalogue);
    registre.enregistrer(QStringLiteral("definirCatalogueActif"), definirCatalogueActif);
    registre.enregistrer(QStringLiteral("definirDemandesActives"), definirDemandesActives);
    registre.enregistrer(QStringLiteral("definirWhatsappCatalogue"), definirWhatsappCatalogue);
}
