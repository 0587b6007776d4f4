/*
 * Connects the credit-debt repositories to the screens. The two repository providers are built
 * over the watched database handle, and each stream provider watches one of them, so a new handle
 * rebuilds the repository and then reopens the streams. The signed-in actor's own list goes
 * through a separate repository and follows the current profile, while the other streams need no
 * profile and take at most an id.
 */
#include "app/presentation/providers/forfaits/dettes_credit_providers.h"

#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/forfaits/dette_credit_talvo_repository.h"
#include "app/data/repositories/forfaits/mes_dettes_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/kit_cloud.h"

const Provider<std::shared_ptr<DetteCreditTalvoRepository>> detteCreditTalvoRepositoryProvider =
    provider(QStringLiteral("detteCreditTalvoRepositoryProvider"), [](Ref& ref) {
        // The functions client is read from the application context rather than watched, so only a
        // new database handle triggers a rebuild.
        return std::make_shared<DetteCreditTalvoRepository>(*ref.watch(firestoreProvider),
                                                            contexteApplication().kit->fonctions());
    });

const Provider<std::shared_ptr<MesDettesRepository>> mesDettesRepositoryProvider =
    provider(QStringLiteral("mesDettesRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<MesDettesRepository>(*ref.watch(firestoreProvider)); });

const ProviderFlux<QList<AppDetteCreditTalvo>> mesDettesProvider = providerFlux(
    QStringLiteral("mesDettesProvider"),
    [](Ref& ref) {
        // The profile is watched, not just read, so a change of user runs the builder again and
        // moves the stream to the new uid.
        const std::optional<AppUserProfile> profil = profilCourant(ref.watch(currentUserProfileProvider));
        // An empty uid is stopped here, before the repository is asked; watchers then receive a
        // single empty list instead of a live stream.
        if (!profil || profil->uid.isEmpty())
            return Flux<QList<AppDetteCreditTalvo>>::valeur({});
        return ref.watch(mesDettesRepositoryProvider)->ecouterMesDettes(profil->uid);
    },
    OptionsProvider{.liberationAuto = true});

const ProviderFlux<QList<AppDetteCreditTalvo>> dettesCreditTalvoProvider = providerFlux(
    QStringLiteral("dettesCreditTalvoProvider"),
    [](Ref& ref) { return ref.watch(detteCreditTalvoRepositoryProvider)->ecouterDettes(); },
    OptionsProvider{.liberationAuto = true});

// Keyed by debt id, so each debt has its own stream and its own release.
const Famille<ProviderFlux<std::optional<AppDetteCreditTalvo>>, QString> detteCreditTalvoProvider =
    familleFlux<QString>(
        QStringLiteral("detteCreditTalvoProvider"),
        [](Ref& ref, const QString& detteId) {
            return ref.watch(detteCreditTalvoRepositoryProvider)->ecouterDette(detteId);
        },
        OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<QList<credit::AppRemboursementDette>>, QString> remboursementsDetteCreditProvider =
    familleFlux<QString>(
        QStringLiteral("remboursementsDetteCreditProvider"),
        [](Ref& ref, const QString& detteId) {
            return ref.watch(detteCreditTalvoRepositoryProvider)->ecouterRemboursements(detteId);
        },
        OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<double>, QString> ovamiActeurProvider = familleFlux<QString>(
    QStringLiteral("ovamiActeurProvider"),
    [](Ref& ref, const QString& acteurId) {
        return ref.watch(detteCreditTalvoRepositoryProvider)->ecouterOvamiActeur(acteurId);
    },
    OptionsProvider{.liberationAuto = true});
