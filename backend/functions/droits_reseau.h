#pragma once

#include "platform/values/valeur.h"

class ContexteFonction;

// The caller's actor document, when it is active (an absent status reads as active); PERMISSION_DENIED
// otherwise.
Carte acteurActif(ContexteFonction& contexte);
// PERMISSION_DENIED "Action réservée aux administrateurs." for a caller without an operator claim.
void exigerAdministrateur(ContexteFonction& contexte);
