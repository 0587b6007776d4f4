/*
 * Builds the shared appointments repository from the database handle, the offline-aware writer,
 * the cache database and the clock.
 */
#include "app/presentation/providers/agenda/rdv_repository_provider.h"

#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/repositories/agenda/rdv_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/offline_aware_write_service_provider.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<RdvRepository>> rdvRepositoryProvider =
    provider(QStringLiteral("rdvRepositoryProvider"), [](Ref& ref) {
        // The handle and the clock are dereferenced and must be set; the other two are passed as
        // the providers give them.
        return std::make_shared<RdvRepository>(*ref.watch(firestoreProvider),
                                               ref.watch(offlineAwareWriteServiceProvider),
                                               ref.watch(appDatabaseProvider), *ref.watch(horlogeProvider));
    });
