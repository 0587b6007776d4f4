#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What one account may do in one shop, from the shop's document and the account's employee record
// (boutiques/{id}/employes/{uid}). The owner (proprietaire_uid) and the members (membres_ids) hold every
// right. An employee holds the actions set to true in his permissions map (module -> action -> true)
// while his statut is "actif" (a record without one counts as active: the backend always writes it); an
// employee of another statut holds nothing, not even access to the shop.
class DroitsCollaborateur final
{
public:
    DroitsCollaborateur(const QString& uid,
                        const std::optional<Carte>& boutique,
                        const std::optional<Carte>& employe);

    // The owner, a member or an active employee.
    bool accede() const { return m_proprietaire || m_membre || m_permissions.has_value(); }
    bool estProprietaire() const { return m_proprietaire; }
    bool estProprietaireOuMembre() const { return m_proprietaire || m_membre; }
    // An employee record whose statut withdraws his access ("suspendu", "inactif").
    bool estRetire() const { return m_retire; }
    bool a(const QString& module, const QString& action) const;
    // Any action of the module.
    bool aUneActionDe(const QString& module) const;
    // The action as an employee: the owner, or an active employee holding it (a member without it does not).
    bool aCommeEmploye(const QString& module, const QString& action) const;

private:
    bool m_proprietaire = false;
    bool m_membre = false;
    bool m_retire = false;
    std::optional<Carte> m_permissions; // an active employee's
};
