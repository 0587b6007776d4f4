#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/inventaires/{i}; never deleted. autorise answers the write's
// row of the shop's rights table: a creation (""); while "en_cours", its lines recounted, as many as
// before ("comptage"), or some of them removed, the others unchanged ("ligne_retiree"); its validation,
// statut "valide" with its date and valued gap ("validation"); its report's address alone ("rapport").
// Each with the audit fields.
namespace ReglesInventaires
{

bool ecritureInventaire(const std::optional<Carte>& avant,
                        const std::optional<Carte>& apres,
                        const std::function<bool(const QString& cas)>& autorise);

} // namespace ReglesInventaires
