#pragma once

#include <optional>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/rdv/{r}, once the caller may use the shop.
namespace ReglesRdv
{

// Created freely; updated only in statut, annule_par, employe_id, vente_id and the three audit fields
// (the booking, the package and the origin are fixed once created); never deleted.
bool ecritureRdv(const std::optional<Carte>& avant, const std::optional<Carte>& apres);

} // namespace ReglesRdv
