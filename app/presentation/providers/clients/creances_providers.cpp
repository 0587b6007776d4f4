/*
 * Opens the receivables streams through the watched client repository. The list of debtors also
 * needs the currency's number of decimals, so it waits for that value; the two streams on a single
 * client take a joined key and start at once.
 */
#include "app/presentation/providers/clients/creances_providers.h"

#include "app/core/repositories/clients/client_repository.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"

const Famille<ProviderFlux<QList<AppClient>>, QString> clientsAvecCreanceProvider = familleFlux<QString>(
    QStringLiteral("clientsAvecCreanceProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        const EtatAsync<int> decimales = ref.watch(decimalesDeviseBoutiqueProvider);
        // While the decimals are loading or have failed, the stream gives nothing and the list
        // stays in its loading state, rather than being opened with a guessed precision. As the
        // decimals are watched, their arrival runs this again.
        if (!decimales.aDonnee())
            return Flux<QList<AppClient>>::jamais();
        return ref.watch(clientRepositoryProvider)
            ->ecouterClientsAvecCreance(boutiqueId, *decimales.valeur());
    },
    OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<std::optional<AppClient>>, QString> ficheClientProvider = familleFlux<QString>(
    QStringLiteral("ficheClientProvider"),
    [](Ref& ref, const QString& cle) {
        // The key is cut at its first slash: "b1/c7" gives shop "b1" and client "c7".
        return ref.watch(clientRepositoryProvider)
            ->ecouterClientUnique(cle.section(QLatin1Char('/'), 0, 0), cle.section(QLatin1Char('/'), 1));
    },
    OptionsProvider{.liberationAuto = true});

const Famille<ProviderFlux<QList<AppRemboursementCreance>>, QString> remboursementsCreanceProvider =
    familleFlux<QString>(
        QStringLiteral("remboursementsCreanceProvider"),
        [](Ref& ref, const QString& cle) {
            // The same key as ficheClientProvider, so a client screen can build it once for both
            // streams.
            return ref.watch(clientRepositoryProvider)
                ->ecouterRemboursements(cle.section(QLatin1Char('/'), 0, 0),
                                        cle.section(QLatin1Char('/'), 1));
        },
        OptionsProvider{.liberationAuto = true});
