#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

class DroitsCollaborateur;

// What a client may write of boutiques/{id}/ventes/{v}, by an account of the shop whose rights are
// given; uid is the caller, whom every write names as its auteur_id.
// - Never deleted. The print and signature markers (imprime, pdf_url,
//   signature_url, signature_date) are set on any sale by the shop's people.
// - Created "validee" or "conflit_stock" with caisse.creer_vente, its employe_id the caller; validated
//   (created so or revalidated) only with amounts that hold together (see
//   ReglesSoldes::montantsVenteCoherents; the commit then checks its figures, controle_ventes.h).
// - A sale in conflict is adjusted, revalidated (its totals, lines and remaining balance set then) or
//   cancelled (statut alone) with creer_vente; the cancellation also with annuler_rembourser_vente.
// - A validated sale: cancelled with caisse.annuler_rembourser_vente (statut and remboursement, whose
//   amount the commit checks, controle_ventes.h); delivered with stock.confirmer_livraison (statut_livraison
//   "livre"); its lines change only by the close of a prepaid session, one line's quantite_consommee
//   (absent as 0) plus 1. Nothing else: its totals, payments and solde_restant stay.
// - A cancelled sale changes no more.
// The audit fields (appareil_id, auteur_id, modif_timestamp) go with each of these writes.
namespace ReglesVentes
{

bool ecritureVente(const std::optional<Carte>& avant,
                   const std::optional<Carte>& apres,
                   const DroitsCollaborateur& droits,
                   const QString& uid);

} // namespace ReglesVentes
