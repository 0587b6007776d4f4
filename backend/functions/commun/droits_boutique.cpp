/*
 * Settles the caller's rights in a shop once, in the constructor, for the later checks to consult.
 * The caller must be signed in, as its identity is read without a null check. An object that
 * finishes construction holds rights that grant access, so `a` and `exiger` can use m_droits
 * directly.
 */
#include "backend/functions/commun/droits_boutique.h"

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"

DroitsBoutique::DroitsBoutique(ContexteFonction& contexte, const QString& boutiqueId)
{
    const QString chemin = QStringLiteral("boutiques/") + boutiqueId;
    const auto boutique = contexte.lire(chemin);
    if (!boutique)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    const QString& uid = contexte.appelant()->uid;
    // Rights are first built without an employee document: an owner or member needs no second
    // read. Otherwise they are rebuilt below with the employee's fields, if there are any.
    m_droits.emplace(uid, boutique->champs, std::nullopt);
    if (m_droits->estProprietaireOuMembre())
        return;
    const auto employe = contexte.lire(chemin + QStringLiteral("/employes/") + uid);
    m_droits.emplace(uid, boutique->champs, employe ? std::optional(employe->champs) : std::nullopt);
    if (!m_droits->accede())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Vous n'avez pas accès à cette boutique."));
}

void DroitsBoutique::exiger(const QString& module, const QString& action, const QString& message) const
{
    if (!a(module, action))
        throw ErreurFonction(CodeStatut::PermissionRefusee, message);
}

bool DroitsBoutique::a(const QString& module, const QString& action) const
{
    return m_droits->a(module, action);
}
