/*
 * Works out in the constructor what an account is to a shop, then answers each question from those
 * flags without reading a document again. A missing shop or employee record leaves its flags at
 * false, so it gives no right.
 */
#include "backend/rules/droits_collaborateur.h"

DroitsCollaborateur::DroitsCollaborateur(const QString& uid,
                                         const std::optional<Carte>& boutique,
                                         const std::optional<Carte>& employe)
{
    if (boutique) {
        const Valeur& proprietaire = boutique->valeur(QStringLiteral("proprietaire_uid"));
        m_proprietaire = proprietaire.estTexte() && proprietaire.versTexte() == uid;
        const Valeur& membres = boutique->valeur(QStringLiteral("membres_ids"));
        for (const Valeur& v : membres.liste())
            m_membre = m_membre || (v.estTexte() && v.versTexte() == uid);
    }
    if (!employe)
        return;
    // m_permissions stays unset for a withdrawn employee, and accede() tests just that. An active
    // one without a permissions map gets an empty map: he enters the shop but holds no action.
    const Valeur* statut = employe->trouver(QStringLiteral("statut"));
    m_retire = statut && *statut != Valeur(QStringLiteral("actif"));
    if (!m_retire) {
        const Valeur& permissions = employe->valeur(QStringLiteral("permissions"));
        m_permissions = permissions.estCarte() ? permissions.carte() : Carte{};
    }
}

bool DroitsCollaborateur::a(const QString& module, const QString& action) const
{
    return estProprietaireOuMembre() || aCommeEmploye(module, action);
}

bool DroitsCollaborateur::aCommeEmploye(const QString& module, const QString& action) const
{
    return m_proprietaire || (m_permissions && m_permissions->valeur(module)[action] == Valeur(true));
}

bool DroitsCollaborateur::aUneActionDe(const QString& module) const
{
    if (estProprietaireOuMembre())
        return true;
    // Without permissions the value is null, hence not a map, and the answer is no.
    const Valeur actions = m_permissions ? m_permissions->valeur(module) : Valeur();
    if (!actions.estCarte())
        return false;
    for (const auto& [action, accordee] : actions.carte())
        if (accordee == Valeur(true))
            return true;
    return false;
}
