#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/indisponibilites/{i}, once the caller may use the shop.
// pourAutrui: the caller may declare and delete other people's periods (the owner, or an employee holding
// gerer_indisponibilites_employe of services_rdv).
namespace ReglesIndisponibilites
{

// A creation holds exactly employe_id, date_debut, date_fin, motif, appareil_id, auteur_id and
// modif_timestamp, with auteur_id the caller and employe_id the caller unless pourAutrui; never updated; a
// deletion needs pourAutrui or the caller's own period.
bool ecritureIndisponibilite(const std::optional<Carte>& avant,
                             const std::optional<Carte>& apres,
                             const QString& uid,
                             bool pourAutrui);

} // namespace ReglesIndisponibilites
