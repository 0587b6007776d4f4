#pragma once

#include <optional>

#include <QString>

#include "backend/rules/droits_collaborateur.h"

class ContexteFonction;

// The caller's rights in one shop (see DroitsCollaborateur), read in the function's transaction.
class DroitsBoutique final
{
public:
    // Throws NOT_FOUND when the shop does not exist, PERMISSION_DENIED when the caller is neither
    // its owner, a member nor an active employee. The id must already be a valid path segment.
    DroitsBoutique(ContexteFonction& contexte, const QString& boutiqueId);

    // Throws PERMISSION_DENIED with the message when the caller lacks the right.
    void exiger(const QString& module, const QString& action, const QString& message) const;
    // Whether the caller holds the right.
    bool a(const QString& module, const QString& action) const;
    // The owner or a member, not an employee.
    bool estProprietaireOuMembre() const { return m_droits->estProprietaireOuMembre(); }

private:
    std::optional<DroitsCollaborateur> m_droits;
};
