/*
 * Builds the EmplacementRepository from four watched sources: database, offline-aware writer,
 * local cache and clock. The database and the clock are dereferenced and so must be non-null,
 * while the writer and the cache are passed on as provided.
 */
#include "app/presentation/providers/stock/emplacement_repository_provider.h"

#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/offline_aware_write_service_provider.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<EmplacementRepository>> emplacementRepositoryProvider =
    provider(QStringLiteral("emplacementRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<EmplacementRepository>(
            *ref.watch(firestoreProvider), ref.watch(offlineAwareWriteServiceProvider),
            ref.watch(appDatabaseProvider), *ref.watch(horlogeProvider));
    });
