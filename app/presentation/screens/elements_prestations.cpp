/*
 * Maps a service's status code to its label and colour, and decides from the watched profile and
 * permissions whether the ranking of services may be shown.
 */
#include "app/presentation/screens/elements_prestations.h"

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/app_user_profile.h"
#include "app/domain/roles/permissions.h"
#include "platform/state/observation.h"

QString libelleStatutPrestation(const QString& statut)
{
    if (statut == QLatin1String("en_cours"))
        return QStringLiteral("En cours");
    if (statut == QLatin1String("terminee"))
        return QStringLiteral("Terminée");
    // An unknown code is shown as it stands rather than hidden.
    return statut;
}

QRgb couleurStatutPrestation(const QString& statut)
{
    // Opaque ARGB values; a status other than "terminee", unknown ones included, takes the second
    // colour.
    return statut == QLatin1String("terminee") ? 0xFF16A34A : 0xFFF2B705;
}

std::optional<bool> accesTopPrestations(Lecteur& l)
{
    const EtatAsync<std::optional<AppUserProfile>> etatProfil = l.watch(currentUserProfileProvider);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    if (!permissions.aDonnee() || !etatProfil.aDonnee())
        return std::nullopt;
    const std::optional<AppUserProfile> profil = profilCourant(etatProfil);
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const Carte& carte = *permissions.valeur();
    // The finance permission is checked for owners too; being owner replaces just the services_rdv
    // condition. An empty type never equals proprietaire, so an account without a profile needs
    // both.
    return aLaPermission(QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("finance"), carte,
                         type) &&
           (type == AppTypeCompte::proprietaire ||
            aAuMoinsUnePermissionDansModule(carte, QStringLiteral("services_rdv")));
}
