#pragma once

#include "platform/state/conteneur.h"
#include "platform/values/valeur.h"

// The signed-in user's permission map in the active shop: empty without a profile, without an active
// shop or for the owner; otherwise the permissions of the employee record followed live (empty while
// that document does not exist).
extern const ProviderFlux<Carte> currentPermissionsProvider;
