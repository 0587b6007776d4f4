/*
 * Gives a shop's screens live streams of its plan, wallet and movements, and of two fee rules that
 * do not depend on the shop. The per-shop streams are families keyed by shop id and come from the
 * plan repository; the fee rules have no key and come from the network repository. Each builder
 * watches its repository, so replacing the repository reopens the stream.
 */
#include "app/presentation/providers/forfaits/forfait_boutique_providers.h"

#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"

namespace
{

// Shared by the providers below. It stands above them because namespace-scope objects initialised
// at run time are initialised in order of definition within one source file.
const OptionsProvider liberation{.liberationAuto = true};

} // namespace

const Famille<ProviderFlux<std::optional<AppForfaitBoutique>>, QString> forfaitBoutiqueProvider =
    familleFlux<QString>(
        QStringLiteral("forfaitBoutiqueProvider"),
        [](Ref& ref, const QString& id) {
            return ref.watch(forfaitRepositoryProvider)->ecouterForfaitBoutique(id);
        },
        liberation);

const Famille<ProviderFlux<Nombre>, QString> walletBoutiqueProvider = familleFlux<QString>(
    QStringLiteral("walletBoutiqueProvider"),
    [](Ref& ref, const QString& id) {
        return ref.watch(forfaitRepositoryProvider)->ecouterWalletBoutique(id);
    },
    liberation);

const Famille<ProviderFlux<QList<AppMouvementCreditTalvo>>, QString> mouvementsCreditsBoutiqueProvider =
    familleFlux<QString>(
        QStringLiteral("mouvementsCreditsBoutiqueProvider"),
        [](Ref& ref, const QString& id) {
            return ref.watch(forfaitRepositoryProvider)->ecouterMouvementsCreditsTalvo(id);
        },
        liberation);

const Famille<ProviderFlux<QList<AppMouvementWalletBoutique>>, QString> mouvementsWalletBoutiqueProvider =
    familleFlux<QString>(
        QStringLiteral("mouvementsWalletBoutiqueProvider"),
        [](Ref& ref, const QString& id) {
            return ref.watch(forfaitRepositoryProvider)->ecouterMouvementsWalletBoutique(id);
        },
        liberation);

const ProviderFlux<AppConfigFrais> fraisRetraitWalletProvider = providerFlux(
    QStringLiteral("fraisRetraitWalletProvider"),
    [](Ref& ref) {
        // Only the withdrawal rule is kept from the network's fees. Converting the stream, rather
        // than reading the fees once, lets later changes of the configuration through.
        return convertirFlux(ref.watch(reseauRepositoryProvider)->ecouterConfigFrais(),
                             [](const FraisReseau& frais) { return frais.retrait; });
    },
    liberation);

// The repository already emits an AppConfigFrais here, so no conversion is needed.
const ProviderFlux<AppConfigFrais> bonusConversionWalletProvider = providerFlux(
    QStringLiteral("bonusConversionWalletProvider"),
    [](Ref& ref) { return ref.watch(reseauRepositoryProvider)->ecouterConfigBonusConversion(); },
    liberation);
