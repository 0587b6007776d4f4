#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/charges/{c}: created and updated with auteur_id the caller
// (the last writer), never deleted; their paiements are the backend's. autorise answers the write's row of
// the shop's rights table, its case the type of the linked document: a creation's ("" when unlinked); an
// update's when it changes only the link (document_lie_id, document_lie_type, utilise_pour_calcul_cout
// and the audit fields), "" for any other update.
namespace ReglesCharges
{

bool ecritureCharge(const std::optional<Carte>& avant,
                    const std::optional<Carte>& apres,
                    const QString& uid,
                    const std::function<bool(const QString& cas)>& autorise);

} // namespace ReglesCharges
