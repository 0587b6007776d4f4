#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/prestations/{p}, once the caller may use the shop.
namespace ReglesPrestations
{

// A job is created with exactly its ten fields, statut "en_cours", total_depenses_enc 0, date_fin and
// notes null and auteur_id the caller; statut, date_fin and total_depenses_enc are then the backend's
// (its closing); never deleted.
bool ecriturePrestation(const std::optional<Carte>& avant,
                        const std::optional<Carte>& apres,
                        const QString& uid);

} // namespace ReglesPrestations
