#pragma once

#include <optional>

#include <QString>

#include "app/data/models/session/app_user_profile.h"
#include "platform/state/etat_async.h"

// Whether the current user may see a location (the matched path, without query): none to stay,
// otherwise the location to go to instead. The profile state is that of the current-profile
// provider: while it loads or holds no profile the location stays; an error carrying the previous
// profile is decided on that profile.
std::optional<QString> redirectionPour(const QString& location,
                                       bool utilisateurConnecte,
                                       const EtatAsync<std::optional<AppUserProfile>>& etatProfil);
