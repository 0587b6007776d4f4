#pragma once

#include <optional>

#include "platform/values/valeur.h"

// What an administrator may write of the platform's messages (informations_plateforme/{id}): a create
// published at the request time and active, an update that keeps the publication date; never a removal.
namespace ReglesInformations
{

bool ecritureInformation(const std::optional<Carte>& avant,
                         const std::optional<Carte>& apres,
                         const std::optional<Horodatage>& heureRequete);

} // namespace ReglesInformations
