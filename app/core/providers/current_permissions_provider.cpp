/*
 * Chooses between a fixed empty map and a live employee record, according to the watched profile
 * and shop.
 */
#include "app/core/providers/current_permissions_provider.h"

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/repositories/boutique/employe_repository.h"

const ProviderFlux<Carte> currentPermissionsProvider =
    providerFlux(QStringLiteral("currentPermissionsProvider"), [](Ref& ref) {
        const std::optional<AppUserProfile> profil = profilCourant(ref.watch(currentUserProfileProvider));
        const std::optional<QString> boutiqueId = ref.watch(activeBoutiqueIdProvider);
        // An empty map does not by itself mean that nothing is allowed: the owner gets one too, so
        // readers must also look at the account type to tell the owner from an employee without
        // permissions.
        if (!profil || !boutiqueId || profil->typeCompte == AppTypeCompte::proprietaire)
            return Flux<Carte>::valeur(Carte());
        return ref.watch(employeRepositoryProvider)
            ->ecouterEmploye(*boutiqueId, profil->uid)
            .map([](const std::optional<AppEmploye>& employe) {
                return employe ? employe->permissions : Carte();
            });
    });
