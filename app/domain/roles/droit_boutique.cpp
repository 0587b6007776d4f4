/*
 * Decides whether a user may reach a shop path with a given access and case, by finding the
 * matching row of the rights table and testing its rights against the user's permissions.
 */
#include "app/domain/roles/droit_boutique.h"

#include <algorithm>

#include "app/domain/entities/app_type_compte.h"
#include "app/domain/roles/permissions.h"
#include "platform/reference/table_droits_boutique.h"
#include "platform/values/valeur.h"

bool aLeDroitBoutique(const QString& chemin,
                      AccesBoutique acces,
                      const QString& cas,
                      const Carte& permissions,
                      std::optional<AppTypeCompte> typeCompte)
{
    const LigneDroitsBoutique* ligne = ligneDroitsBoutique(chemin, acces, cas);
    // Refused before the owner test, so a path without a row is closed to owners too.
    if (!ligne)
        return false;
    if (typeCompte == AppTypeCompte::proprietaire || ligne->droits.isEmpty())
        return true;
    // One right is enough; a right without an action accepts any permission in its module.
    return std::any_of(ligne->droits.begin(), ligne->droits.end(), [&](const DroitBoutique& d) {
        return d.action.isEmpty() ? aAuMoinsUnePermissionDansModule(permissions, d.module)
                                  : aLaPermission(d.action, d.module, permissions, typeCompte);
    });
}
