/*
 * Builds the shared client repository from the document database handle, the offline-aware writer
 * and the cache database, which are all watched.
 */
#include "app/presentation/providers/clients/client_repository_provider.h"

#include "app/core/repositories/clients/client_repository.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/offline_aware_write_service_provider.h"

const Provider<std::shared_ptr<ClientRepository>> clientRepositoryProvider =
    provider(QStringLiteral("clientRepositoryProvider"), [](Ref& ref) {
        // The handle is dereferenced here and must be set; the writer and the cache are passed as
        // given.
        return std::make_shared<ClientRepository>(*ref.watch(firestoreProvider),
                                                  ref.watch(offlineAwareWriteServiceProvider),
                                                  ref.watch(appDatabaseProvider));
    });
