#pragma once

#include <optional>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/ventes/{v}, once the caller may use the shop.
namespace ReglesVentes
{

// The lines of a validated sale change only by the close of a prepaid session: one line's
// quantite_consommee (absent as 0) plus 1, every other field of the sale and of its lines as it was.
// Any other write is left as it was before.
bool ecritureVente(const std::optional<Carte>& avant, const std::optional<Carte>& apres);

} // namespace ReglesVentes
