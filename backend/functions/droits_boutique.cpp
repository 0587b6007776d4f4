/*
 * Settles a caller's rights once, at construction, from the shop document and, failing that, the
 * employee document. The later checks read only the permissions kept in memory.
 */
#include "backend/functions/droits_boutique.h"

#include "backend/auth/identite.h"
#include "backend/functions/contexte_fonction.h"
#include "backend/functions/erreur_fonction.h"

namespace
{

bool contientTexte(const Valeur& liste, const QString& texte)
{
    for (const Valeur& v : liste.liste())
        if (v.estTexte() && v.versTexte() == texte)
            return true;
    return false;
}

} // namespace

DroitsBoutique::DroitsBoutique(ContexteFonction& contexte, const QString& boutiqueId)
{
    const QString chemin = QStringLiteral("boutiques/") + boutiqueId;
    const auto boutique = contexte.lire(chemin);
    if (!boutique)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    const QString& uid = contexte.appelant()->uid;
    const Valeur& proprietaire = boutique->champs.valeur(QStringLiteral("proprietaire_uid"));
    // Returning here leaves m_permissionsEmploye unset, which a() reads as holding every right.
    if ((proprietaire.estTexte() && proprietaire.versTexte() == uid) ||
        contientTexte(boutique->champs.valeur(QStringLiteral("membres_ids")), uid))
        return;
    const auto employe = contexte.lire(chemin + QStringLiteral("/employes/") + uid);
    if (!employe)
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Vous n'avez pas accès à cette boutique."));
    // Setting the optional is what marks an employee. Even an empty map does so, and then grants
    // nothing.
    m_permissionsEmploye = employe->champs.valeur(QStringLiteral("permissions")).carte();
}

void DroitsBoutique::exiger(const QString& module, const QString& action, const QString& message) const
{
    if (!a(module, action))
        throw ErreurFonction(CodeStatut::PermissionRefusee, message);
}

bool DroitsBoutique::a(const QString& module, const QString& action) const
{
    // Only a stored value equal to true grants the action; a missing module or action does not.
    return !m_permissionsEmploye || m_permissionsEmploye->valeur(module)[action] == Valeur(true);
}
