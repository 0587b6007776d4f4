#pragma once

#include <optional>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/emplacements/{e}, once the caller's rights in the module
// "emplacements" are known (the owner holds them all).
namespace ReglesEmplacements
{

// A creation, a deletion or a change of any field but statut and the stamps needs peutModifier
// (creer_modifier_emplacement); a change of statut needs peutChangerStatut (desactiver_emplacement).
bool ecritureEmplacement(const std::optional<Carte>& avant,
                         const std::optional<Carte>& apres,
                         bool peutModifier,
                         bool peutChangerStatut);

} // namespace ReglesEmplacements
