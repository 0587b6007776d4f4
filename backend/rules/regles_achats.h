#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What a client may write of the purchasing documents of a shop, once the caller's rights are known.
// The backend alone moves an order to "en_cours_reception" or "receptionne_totalement".
namespace ReglesAchats
{

// boutiques/{id}/bons_commande/{bc}: created as a draft (peutCreer), its content (supplier, lines, total,
// notes, author fields) updated while it stays a draft (peutCreer), then moved to "confirme" or "annule"
// by an update of the status, its date and the author fields only (peutValider); never deleted.
bool ecritureBonCommande(const std::optional<Carte>& avant,
                         const std::optional<Carte>& apres,
                         bool peutCreer,
                         bool peutValider);
// boutiques/{id}/receptions/{r}: created only, "partielle", by uid (auteur_id), for an order (bc_id, read by
// commande) of the same supplier (fournisseur_id), with at least one line, each naming its article and
// location, a quantity above 0 and a price of 0 or more.
bool ecritureReception(const std::optional<Carte>& avant,
                       const std::optional<Carte>& apres,
                       const QString& uid,
                       const std::function<std::optional<Carte>(const QString&)>& commande);

} // namespace ReglesAchats
