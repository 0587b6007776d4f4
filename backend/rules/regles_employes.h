#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What a client may write of a shop's collaborator records (boutiques/{id}/employes/{uid}) and activity
// journal (boutiques/{id}/journal_activite/{e}), once the caller may use the shop.
namespace ReglesEmployes
{

// proprietaire: the shop's owner or an administrator, who writes anything. Anyone else only updates (the
// backend creates and removes the records), never uid, email, boutiques_ids, invitations_en_attente nor
// autorise_auto_gestion: a colleague's record as a gestionnaire (gerer_employes_permissions of
// administration_boutique), his own (soiMeme) only in its derniere_* markers, and its permissions as a
// gestionnaire while his stored autorise_auto_gestion is true.
bool ecritureEmploye(const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres,
                     bool proprietaire,
                     bool gestionnaire,
                     bool soiMeme);

// An entry is only created, with auteur_id the caller's uid.
bool ecritureJournal(const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres,
                     const QString& uid);

} // namespace ReglesEmployes
