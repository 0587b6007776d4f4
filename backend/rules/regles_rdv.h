#pragma once

#include <functional>
#include <optional>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/rdv/{r}; autorise answers the write's row of the shop's
// rights table: its close (statut set to "realise", "cloture"), any other write ("").
namespace ReglesRdv
{

// Created; updated only in statut, annule_par, employe_id, vente_id and the three audit fields
// (the booking, the package and the origin are fixed once created); never deleted.
bool ecritureRdv(const std::optional<Carte>& avant,
                 const std::optional<Carte>& apres,
                 const std::function<bool(const QString& cas)>& autorise);

} // namespace ReglesRdv
