/*
 * Computes what the bell and the notifications screen show for one shop. construireEtat reads the
 * profile and permissions, then the notifications and the reader's marker, and filters the list
 * before counting the unread ones. Restocking, expiry and appointment counts are added only for
 * readers entitled to them. The inputs are watched, so a change in one runs the whole computation
 * again.
 */
#include "app/presentation/providers/notifications/etat_notifications_provider.h"

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/roles/permissions.h"

namespace
{

// Flattens two levels of absence: a provider without a value and a provider whose value is none
// both give none, while a count of 0 stays 0.
std::optional<int> compte(const EtatAsync<std::optional<int>>& etat)
{
    return etat.valeur() ? *etat.valeur() : std::nullopt;
}

std::optional<EtatAsync<EtatNotifications>> construireEtat(Ref& ref, const QString& boutiqueId)
{
    const std::optional<AppUserProfile> profil = profilCourant(ref.watch(currentUserProfileProvider));
    // Leaving here, before the notifications are watched, means that other account types open no
    // stream for the shop.
    if (!profil ||
        (profil->typeCompte != AppTypeCompte::proprietaire && profil->typeCompte != AppTypeCompte::employe))
        return std::nullopt;
    const bool estProprietaire = profil->typeCompte == AppTypeCompte::proprietaire;
    // Permissions that have no value yet count as an empty map; the state is computed again when
    // they arrive.
    const Carte permissions = ref.watch(currentPermissionsProvider).valeur().value_or(Carte());
    const AppTypeCompte typeCompte = profil->typeCompte;
    // Mind the argument order: the test receives module then action, while aLaPermission takes
    // action then module. The captures are copies, so the test does not depend on this function's
    // locals.
    const TestPermission permission = [permissions, typeCompte](const QString& module,
                                                                const QString& action) {
        return aLaPermission(action, module, permissions, typeCompte);
    };

    const EtatAsync<QList<AppNotification>> notifications =
        ref.watch(notificationsBoutiqueProvider(boutiqueId));
    const EtatAsync<std::optional<QDateTime>> marqueur =
        ref.watch(derniereNotificationLueProvider(CleDerniereLue{boutiqueId, estProprietaire, profil->uid}));
    // An error that comes with an earlier list is ignored here, and the list stays on screen.
    if (notifications.aErreur() && !notifications.aDonnee())
        return EtatAsync<EtatNotifications>::erreur(notifications.exception());
    // The marker's first load is waited for as well; otherwise the unread count would first be
    // computed without a marker and then jump.
    if (!notifications.aDonnee() || (marqueur.enChargement() && !marqueur.aDonnee()))
        return EtatAsync<EtatNotifications>::chargement();
    // A failed marker counts as none.
    const std::optional<QDateTime> derniereLue =
        !marqueur.aErreur() && marqueur.valeur() ? *marqueur.valeur() : std::nullopt;

    EtatNotifications etat;
    etat.notifications = notificationsVisibles(*notifications.valeur(), permission, estProprietaire);
    etat.derniereLue = derniereLue;
    // Counted on the filtered list, so notifications hidden from this reader do not raise the
    // unread number.
    etat.nbNonLues = nombreNonLues(etat.notifications, derniereLue);
    // The counts are watched inside the condition, so a reader without this right does not open
    // their streams.
    if (voitAlertesReappro(permission, estProprietaire)) {
        const std::optional<int> reappro = compte(ref.watch(nombreAReapprovisionnerProvider(boutiqueId)));
        const std::optional<int> lots = compte(ref.watch(nombreLotsAPeremptionProvider(boutiqueId)));
        // The dereference relies on ligneReapproVisible being false when the count is none; a
        // change to that rule must keep this. A hidden line is stored as 0.
        etat.nbAReapprovisionner = ligneReapproVisible(permission, estProprietaire, reappro) ? *reappro : 0;
        etat.nbLotsAPeremption = ligneReapproVisible(permission, estProprietaire, lots) ? *lots : 0;
    }
    if (voitRdv(permission, estProprietaire)) {
        // The employee filter is part of the key, so readers with different filters get separate
        // counts for the same shop.
        const CleRdvRappel cle{boutiqueId, employeFiltreRdv(permission, estProprietaire, profil->uid)};
        const std::optional<int> rdv = compte(ref.watch(nombreRdvProchaines24hProvider(cle)));
        etat.nbRdvProchaines24h = ligneRdvVisible(permission, estProprietaire, rdv) ? *rdv : 0;
    }
    // The clickable flags are set outside the conditions above, so they depend on rights alone and
    // not on the counts.
    etat.reapproCliquable = ligneReapproCliquable(permission, estProprietaire);
    etat.lotsCliquable = ligneLotsCliquable(permission, estProprietaire);
    etat.rdvCliquable = ligneRdvCliquable(permission, estProprietaire);
    return EtatAsync<EtatNotifications>::donnee(std::move(etat));
}

} // namespace

const Famille<ProviderFlux<QList<AppNotification>>, QString> notificationsBoutiqueProvider =
    familleFlux<QString>(
        QStringLiteral("notificationsBoutiqueProvider"),
        [](Ref& ref, const QString& boutiqueId) {
            return ref.watch(notificationRepositoryProvider)->ecouterDernieresNotifications(boutiqueId);
        },
        OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<std::optional<QDateTime>>, CleDerniereLue> derniereNotificationLueProvider =
    familleFlux<CleDerniereLue>(
        QStringLiteral("derniereNotificationLueProvider"),
        [](Ref& ref, const CleDerniereLue& cle) {
            return ref.watch(notificationRepositoryProvider)
                ->ecouterDerniereLue(cle.boutiqueId, cle.estProprietaire, cle.uid);
        },
        OptionsProvider{.liberationAuto = true});

const Famille<Provider<std::optional<EtatAsync<EtatNotifications>>>, QString> etatNotificationsProvider =
    famille<QString>(
        QStringLiteral("etatNotificationsProvider"), construireEtat, OptionsProvider{.liberationAuto = true});
