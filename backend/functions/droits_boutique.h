#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

class ContexteFonction;

// The caller's rights in one shop, read in the function's transaction. The owner (proprietaire_uid)
// and the members (membres_ids) hold every right; an employee (boutiques/{id}/employes/{uid}) holds
// the actions set to true in the permissions map of his document (module → action → boolean).
class DroitsBoutique final
{
public:
    // Throws NOT_FOUND when the shop does not exist, PERMISSION_DENIED when the caller is neither
    // its owner, a member nor an employee. The id must already be a valid path segment.
    DroitsBoutique(ContexteFonction& contexte, const QString& boutiqueId);

    // Throws PERMISSION_DENIED with the message when the caller lacks the right.
    void exiger(const QString& module, const QString& action, const QString& message) const;
    // Whether the caller holds the right.
    bool a(const QString& module, const QString& action) const;
    // The owner or a member, not an employee.
    bool estProprietaireOuMembre() const { return !m_permissionsEmploye; }

private:
    std::optional<Carte> m_permissionsEmploye; // none: owner or member
};
