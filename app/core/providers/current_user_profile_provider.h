#pragma once

#include <optional>

#include "app/data/models/session/app_user_profile.h"
#include "platform/state/conteneur.h"

// The signed-in user's profile: none when nobody is signed in or the followed document is gone.
// Each authentication state is resolved in turn: the next one is taken up only once the current
// profile stream has ended. A profile passes only while its uid is the signed-in user's.
extern const ProviderFlux<std::optional<AppUserProfile>> currentUserProfileProvider;

// The profile when the provider holds one; none while it loads or after a failure.
std::optional<AppUserProfile> profilCourant(const EtatAsync<std::optional<AppUserProfile>>& etat);
