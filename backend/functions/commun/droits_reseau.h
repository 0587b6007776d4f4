#pragma once

#include <optional>

#include "platform/values/valeur.h"

class ContexteFonction;

// An actor that is active (an absent status reads as active) and validated: no life cycle (an actor
// made by the platform) or "dealer", not a candidate.
bool estActeurEnService(const Carte& acteur);
// The caller's actor document, when it is in service; PERMISSION_DENIED otherwise.
Carte acteurActif(ContexteFonction& contexte);
// The caller's collaborateurs_dealer document, when its token carries the collaborateur_dealer claim and
// the document's statut is "actif"; none otherwise.
std::optional<Carte> collaborateurDealerActif(ContexteFonction& contexte);
// PERMISSION_DENIED "Action réservée aux administrateurs." for a caller without an operator claim.
void exigerAdministrateur(ContexteFonction& contexte);
