/*
 * Combines the watched profile and permissions of the signed-in user into two flags, so the
 * caller's view follows changes of either.
 */
#include "app/presentation/providers/boutique/acces_gestion_employes.h"

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/roles/permissions.h"
#include "platform/state/observation.h"

AccesGestionEmployes accesGestionEmployes(Lecteur& l)
{
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    // Without a profile there is no account type to judge by.
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const bool droit =
        aLaPermission(QStringLiteral("gerer_employes_permissions"), QStringLiteral("administration_boutique"),
                      permissions.valeur().value_or(Carte()), type);
    // Until the permissions and the profile are both there, restreint stays false, so a screen can
    // tell a refusal from a right that is still loading.
    return {.droit = droit, .restreint = permissions.aDonnee() && profil && !droit};
}
