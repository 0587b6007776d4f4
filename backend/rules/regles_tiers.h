#pragma once

#include <optional>

#include <QStringList>

#include "platform/values/valeur.h"

// What a client may write of a shop's clients, suppliers and cash sessions, once the caller's rights are
// known. The audit fields (appareil_id, auteur_id, modif_timestamp) go with any write.
namespace ReglesTiers
{

// boutiques/{id}/clients/{c} (soldes: solde_creance_enc, solde_avoir) and fournisseurs/{f} (soldes:
// solde_dette_enc): created with peutModifier and no balance other than 0; their other fields changed with
// peutModifier; a balance that moves needs soldesJustifies (see regles_soldes.h); the fields reserves
// (a client file's account link) never change; never deleted.
bool ecritureTiers(const std::optional<Carte>& avant,
                   const std::optional<Carte>& apres,
                   const QStringList& soldes,
                   const QStringList& reserves,
                   bool peutModifier,
                   bool soldesJustifies);

// boutiques/{id}/sessions_caisse/{s}, with caisse/ouvrir_cloturer_session (peut): opened "ouverte" with
// total_ventes_enc and nb_ventes 0 or absent; while open, closed ("cloturee") or updated, its employee,
// opening float and date and those two totals (the triggers') as they were; once closed, never written
// again; never deleted.
// Opened and closed only by the collaborator its employe_id names (uid, the caller).
bool ecritureSessionCaisse(const std::optional<Carte>& avant,
                           const std::optional<Carte>& apres,
                           bool peut,
                           const QString& uid);

} // namespace ReglesTiers
