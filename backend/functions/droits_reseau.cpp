/*
 * Checks the caller's standing in the network by combining claims of the signed-in identity with
 * documents read in the transaction. Two functions throw on refusal, while the collaborator lookup
 * returns nothing.
 */
#include "backend/functions/droits_reseau.h"

#include "backend/auth/identite.h"
#include "backend/functions/contexte_fonction.h"
#include "backend/functions/erreur_fonction.h"

Carte acteurActif(ContexteFonction& contexte)
{
    const QString actif = QStringLiteral("actif");
    const auto acteur = contexte.lire(QStringLiteral("reseau/") + contexte.appelant()->uid);
    // A missing document gives a null status, which differs from "actif", so one comparison
    // refuses both an unknown and an inactive actor.
    const Valeur statut = acteur ? acteur->champs.valeur(QStringLiteral("statut"), Valeur(actif)) : Valeur();
    if (statut != Valeur(actif))
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Compte réseau inactif ou introuvable."));
    return acteur->champs;
}

std::optional<Carte> collaborateurDealerActif(ContexteFonction& contexte)
{
    const Identite* appelant = contexte.appelant();
    // The claim is tested first, so callers without it cost no read.
    if (!appelant || !appelant->aRevendication(QStringLiteral("collaborateur_dealer")))
        return std::nullopt;
    const auto collaborateur = contexte.lire(QStringLiteral("collaborateurs_dealer/") + appelant->uid);
    // Unlike acteurActif, an absent status does not count as active here.
    if (!collaborateur ||
        collaborateur->champs.valeur(QStringLiteral("statut")) != Valeur(QStringLiteral("actif")))
        return std::nullopt;
    return collaborateur->champs;
}

void exigerAdministrateur(ContexteFonction& contexte)
{
    if (!contexte.appelant()->estAdministrateur())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée aux administrateurs."));
}
