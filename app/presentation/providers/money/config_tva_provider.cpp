/*
 * Follows the active shop to give its VAT setting as a live stream and its currency's decimals as
 * a single read. Both providers watch the active shop id, so switching shop runs them again.
 */
#include "app/presentation/providers/money/config_tva_provider.h"

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/money/config_tva_repository.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"

namespace
{

// Parameters are taken by value because the coroutine can outlive the call: the copies in its
// frame keep the repository and the id alive across co_await.
QCoro::Task<int> decimalesDevise(std::shared_ptr<DeviseRepository> devises, QString boutiqueId)
{
    try {
        const AppDevise devise = co_await devises->resoudreDeviseBoutique(boutiqueId);
        co_return devise.decimales;
    } catch (...) {
        // A failed lookup is turned into 0, so watchers get a number rather than an error state.
        co_return 0;
    }
}

} // namespace

const Provider<std::shared_ptr<ConfigTvaRepository>> configTvaRepositoryProvider =
    provider(QStringLiteral("configTvaRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<ConfigTvaRepository>(*ref.watch(firestoreProvider)); });

const ProviderFlux<AppConfigTva> configTvaProvider = providerFlux(
    QStringLiteral("configTvaProvider"),
    [](Ref& ref) {
        const std::optional<QString> boutiqueId = ref.watch(activeBoutiqueIdProvider);
        if (!boutiqueId)
            return Flux<AppConfigTva>::valeur(AppConfigTva{});
        return ref.watch(configTvaRepositoryProvider)->ecouterConfigTva(*boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

const ProviderFutur<int> decimalesDeviseBoutiqueProvider = providerFutur(
    QStringLiteral("decimalesDeviseBoutiqueProvider"),
    [](Ref ref) -> QCoro::Task<int> {
        // This builder returns a task without being a coroutine itself, so its watches run before
        // anything can suspend.
        const std::optional<QString> boutiqueId = ref.watch(activeBoutiqueIdProvider);
        if (!boutiqueId)
            return []() -> QCoro::Task<int> { co_return 0; }();
        return decimalesDevise(ref.watch(deviseRepositoryProvider), *boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
