/*
 * Provides the public catalogue repository and, through it, a live stream of each shop's settings.
 */
#include "app/presentation/providers/demandes/catalogue_public_providers.h"

#include "app/core/repositories/demandes/catalogue_public_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<CataloguePublicRepository>> cataloguePublicRepositoryProvider =
    provider(QStringLiteral("cataloguePublicRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<CataloguePublicRepository>(*ref.watch(firestoreProvider));
    });

const Famille<ProviderFlux<AppCatalogueReglages>, QString> catalogueReglagesProvider = familleFlux<QString>(
    QStringLiteral("catalogueReglagesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        // Watching the repository ties the stream to it: when a new database handle rebuilds the
        // repository, the settings are streamed again from the new one.
        return ref.watch(cataloguePublicRepositoryProvider)->ecouterReglages(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
