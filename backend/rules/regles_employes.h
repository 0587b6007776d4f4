#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What a client may write of a shop's collaborator records (boutiques/{id}/employes/{uid}) and activity
// journal (boutiques/{id}/journal_activite/{e}), once the caller may use the shop.
namespace ReglesEmployes
{

// proprietaire: the shop's owner or an administrator, who writes anything. Anyone else only updates (the
// backend creates and removes the records), never uid, email, boutiques_ids, invitations_en_attente nor
// autorise_auto_gestion. autorise answers the write's row of the shop's rights table: a colleague's
// record (""), one's own only in its derniere_* markers ("marqueurs"), one's own otherwise while its
// stored autorise_auto_gestion is true ("auto_gestion").
bool ecritureEmploye(const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres,
                     bool proprietaire,
                     bool soiMeme,
                     const std::function<bool(const QString& cas)>& autorise);

// An entry is only created, with auteur_id the caller's uid.
bool ecritureJournal(const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres,
                     const QString& uid);

} // namespace ReglesEmployes
