/*
 * Reduces the state of the watched profile to what the screen shows, testing failure first, then
 * the wait, then the account type.
 */
#include "app/core/providers/acces_operateur.h"

#include "app/core/providers/current_user_profile_provider.h"
#include "app/domain/entities/app_type_compte.h"
#include "platform/values/texte_erreur.h"

AccesOperateur accesOperateur(const EtatAsync<std::optional<AppUserProfile>>& profil)
{
    if (profil.aErreur())
        return {
            AccesOperateur::Etat::Erreur, QStringLiteral("Erreur : ") + texteErreur(profil.exception()), {}};
    if (profil.enChargement() && !profil.aDonnee())
        return {};
    std::optional<AppUserProfile> p = profilCourant(profil);
    // The test for an absent profile comes first, so p is dereferenced only when it holds one.
    if (!p || (p->typeCompte != AppTypeCompte::supraAdmin && p->typeCompte != AppTypeCompte::adminDelegue))
        return {AccesOperateur::Etat::Restreint, QStringLiteral("— Accès restreint —"), {}};
    return {AccesOperateur::Etat::Operateur, {}, std::move(p)};
}
