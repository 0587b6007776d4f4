#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/ventes/{v}; uid is the caller, whom every write names as its
// auteur_id. autorise answers for the caller the write's row of the shop's rights table (its case: ""
// for a creation, "marquage", "seance", "revalidation", "abandon_conflit", "annulation", "livraison").
// - Never deleted. The print and signature markers (imprime, pdf_url,
//   signature_url, signature_date) are set on any sale.
// - Created "validee" or "conflit_stock", its employe_id the caller; validated (created so or
//   revalidated) only with amounts that hold together (see ReglesSoldes::montantsVenteCoherents; the
//   commit then checks its figures, controle_ventes.h).
// - A sale in conflict is adjusted, revalidated (its totals, lines and remaining balance set then) or
//   cancelled (statut alone).
// - A validated sale: cancelled (statut and remboursement, whose amount the commit checks,
//   controle_ventes.h); delivered (statut_livraison "livre"); its lines change only by the close of a
//   prepaid session, one line's quantite_consommee (absent as 0) plus 1. Nothing else: its totals,
//   payments and solde_restant stay.
// - A cancelled sale changes no more.
// The audit fields (appareil_id, auteur_id, modif_timestamp) go with each of these writes.
namespace ReglesVentes
{

bool ecritureVente(const std::optional<Carte>& avant,
                   const std::optional<Carte>& apres,
                   const QString& uid,
                   const std::function<bool(const QString& cas)>& autorise);

} // namespace ReglesVentes
