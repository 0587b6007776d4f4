#pragma once

#include <optional>

#include "platform/values/valeur.h"

// What a client may write of a shop's notifications, once the caller may use the shop.
namespace ReglesNotifications
{

// boutiques/{id}/notifications/{n}: only created, as an application alert: `type` "alerte", `lu` false
// and no `permission_requise`; never updated or deleted.
bool ecritureNotification(const std::optional<Carte>& avant, const std::optional<Carte>& apres);

} // namespace ReglesNotifications
