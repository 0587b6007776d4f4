/*
 * Builds and reads permission maps. A map starts with every right false, each role then switches
 * actions to true on a copy, and the two tests at the end read the result. Roles add rights and
 * take none away, so several roles grant the same rights in whatever order they are applied.
 */
#include "app/domain/roles/permissions.h"

#include "app/domain/entities/app_type_compte.h"
#include "app/domain/roles/catalogue_permissions.h"
#include "app/domain/roles/roles_predefinis.h"
#include "platform/values/valeur.h"

Carte permissionsVides()
{
    Carte permissions;
    for (const AppPermissionModule& module : cataloguePermissions()) {
        Carte actions;
        for (const AppPermissionAction& action : module.actions)
            actions.inserer(action.cle, false);
        permissions.inserer(module.cle, std::move(actions));
    }
    return permissions;
}

Carte permissionsDepuisRole(const QString& cleRole, const Carte& permissions)
{
    const DefinitionRole* role = definitionRole(cleRole);
    if (role == nullptr)
        return permissions;
    Carte resultat = permissions;
    for (const auto& [module, actions] : role->actionsParModule) {
        // A module that the map lacks, or whose entry is not a Carte, is skipped rather than
        // created, so on an empty base a role grants nothing.
        Valeur* entree = resultat.trouver(module);
        if (entree == nullptr || !entree->estCarte())
            continue;
        Carte& accordees = entree->carteModifiable();
        for (const QString& action : actions)
            accordees.inserer(action, true);
    }
    return resultat;
}

Carte permissionsDepuisRoles(const QStringList& clesRoles, const Carte& base)
{
    Carte resultat = base;
    for (const QString& cle : clesRoles)
        resultat = permissionsDepuisRole(cle, resultat);
    return resultat;
}

bool aLaPermission(const QString& action,
                   const QString& module,
                   const Carte& permissions,
                   std::optional<AppTypeCompte> typeCompte)
{
    // An empty typeCompte compares unequal to proprietaire, so an unknown profile falls through to
    // the map.
    if (typeCompte == AppTypeCompte::proprietaire)
        return true;
    return permissions.valeur(module)[action].versBooleen(false);
}

bool aAuMoinsUnePermissionDansModule(const Carte& permissions, const QString& module)
{
    // No account type comes in here, so the answer for an owner rests on the map alone, unlike in
    // aLaPermission.
    const Valeur* entree = permissions.trouver(module);
    if (entree == nullptr)
        return false;
    for (const auto& [action, accordee] : entree->carte()) {
        if (accordee.versBooleen(false))
            return true;
    }
    return false;
}
