/*
 * Builds the shared repository of categories and units from the document database handle, the
 * offline-aware writer and the cache database.
 */
#include "app/presentation/providers/catalogue/catalog_repository_provider.h"

#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/repositories/catalogue/catalog_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/offline_aware_write_service_provider.h"

const Provider<std::shared_ptr<CatalogRepository>> catalogRepositoryProvider =
    provider(QStringLiteral("catalogRepositoryProvider"), [](Ref& ref) {
        // Views should take it from this provider on each build and not keep the pointer, which
        // would stay tied to the former dependencies.
        return std::make_shared<CatalogRepository>(*ref.watch(firestoreProvider),
                                                   ref.watch(offlineAwareWriteServiceProvider),
                                                   ref.watch(appDatabaseProvider));
    });
