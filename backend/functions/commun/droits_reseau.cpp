/*
 * Decides whether a caller may act in the network, from its actor document, its collaborator
 * document or its operator claim. acteurActif and exigerAdministrateur throw on refusal and need a
 * signed-in caller, while collaborateurDealerActif returns none and accepts a missing one.
 */
#include "backend/functions/commun/droits_reseau.h"

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"

bool estActeurEnService(const Carte& acteur)
{
    const QString actif = QStringLiteral("actif");
    const Valeur cycle = acteur.valeur(QStringLiteral("statut_cycle_vie"));
    // Both conditions must hold: an empty map passes, but a statut of "actif" with any life cycle
    // other than "dealer" does not.
    return acteur.valeur(QStringLiteral("statut"), Valeur(actif)) == Valeur(actif) &&
           (cycle.estNul() || cycle == Valeur(QStringLiteral("dealer")));
}

Carte acteurActif(ContexteFonction& contexte)
{
    const auto acteur = contexte.lire(QStringLiteral("reseau/") + contexte.appelant()->uid);
    if (!acteur || !estActeurEnService(acteur->champs))
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Compte réseau inactif ou introuvable."));
    return acteur->champs;
}

std::optional<Carte> collaborateurDealerActif(ContexteFonction& contexte)
{
    const Identite* appelant = contexte.appelant();
    // The claim is tested first, which spares the read for callers without it.
    if (!appelant || !appelant->aRevendication(QStringLiteral("collaborateur_dealer")))
        return std::nullopt;
    const auto collaborateur = contexte.lire(QStringLiteral("collaborateurs_dealer/") + appelant->uid);
    // Unlike an actor's, an absent statut does not read as active here.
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
