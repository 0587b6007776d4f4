#include "app/presentation/providers/clients/creances_providers.h"

#include "app/core/repositories/clients/client_repository.h"
#include "app/presentation/providers/clients/client_repository_provider.h"

const Famille<ProviderFlux<QList<AppClient>>, QString> clientsAvecCreanceProvider = familleFlux<QString>(
    QStringLiteral("clientsAvecCreanceProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(clientRepositoryProvider)->ecouterClientsAvecCreance(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<std::optional<AppClient>>, QString> ficheClientProvider = familleFlux<QString>(
    QStringLiteral("ficheClientProvider"),
    [](Ref& ref, const QString& cle) {
        return ref.watch(clientRepositoryProvider)
            ->ecouterClientUnique(cle.section(QLatin1Char('/'), 0, 0), cle.section(QLatin1Char('/'), 1));
    },
    OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<QList<AppRemboursementCreance>>, QString> remboursementsCreanceProvider =
    familleFlux<QString>(
        QStringLiteral("remboursementsCreanceProvider"),
        [](Ref& ref, const QString& cle) {
            return ref.watch(clientRepositoryProvider)
                ->ecouterRemboursements(cle.section(QLatin1Char('/'), 0, 0),
                                        cle.section(QLatin1Char('/'), 1));
        },
        OptionsProvider{.liberationAuto = true});
