/*
 * Opens the network home's live streams, which all come from the one repository of
 * reseauRepositoryProvider. Five are families keyed by an id, so two ids give two independent
 * subscriptions, while the fees take no key and are shared by all watchers. As each stream watches
 * the repository provider, a new repository makes them subscribe again.
 */
#include "app/presentation/providers/reseau/reseau_home_providers.h"

#include "app/presentation/providers/reseau/reseau_repository_provider.h"

namespace
{

// Must stay above the providers: globals of one source file are initialised from top to bottom,
// and each provider below takes this value while it is being built.
const OptionsProvider liberation{.liberationAuto = true};

} // namespace

const Famille<ProviderFlux<std::optional<AppActeurReseau>>, QString> profilReseauProvider =
    familleFlux<QString>(
        QStringLiteral("profilReseauProvider"),
        [](Ref& ref, const QString& id) {
            return ref.watch(reseauRepositoryProvider)->ecouterMonProfilReseau(id);
        },
        liberation);

const Famille<ProviderFlux<QList<AppActeurReseau>>, QString> enfantsDirectsProvider = familleFlux<QString>(
    QStringLiteral("enfantsDirectsProvider"),
    [](Ref& ref, const QString& id) {
        return ref.watch(reseauRepositoryProvider)->ecouterEnfantsDirects(id);
    },
    liberation);

const Famille<ProviderFlux<QList<AppBoutiqueRecherchee>>, QString> boutiquesParraineesProvider =
    familleFlux<QString>(
        QStringLiteral("boutiquesParraineesProvider"),
        [](Ref& ref, const QString& id) {
            return ref.watch(reseauRepositoryProvider)->ecouterBoutiquesParrainees(id);
        },
        liberation);

const Famille<ProviderFlux<QList<AppMouvementWallet>>, QString> mouvementsWalletReseauProvider =
    familleFlux<QString>(
        QStringLiteral("mouvementsWalletReseauProvider"),
        [](Ref& ref, const QString& id) {
            return ref.watch(reseauRepositoryProvider)->ecouterMouvementsWallet(id);
        },
        liberation);

const Famille<ProviderFlux<QList<AppMouvementCreditTalvoReseau>>, QString> mouvementsCreditsReseauProvider =
    familleFlux<QString>(
        QStringLiteral("mouvementsCreditsReseauProvider"),
        [](Ref& ref, const QString& id) {
            return ref.watch(reseauRepositoryProvider)->ecouterMouvementsCreditsTalvo(id);
        },
        liberation);

// A plain stream, not a family, because the fee settings do not depend on an actor.
const ProviderFlux<FraisReseau> fraisReseauProvider = providerFlux(
    QStringLiteral("fraisReseauProvider"),
    [](Ref& ref) { return ref.watch(reseauRepositoryProvider)->ecouterConfigFrais(); },
    liberation);
