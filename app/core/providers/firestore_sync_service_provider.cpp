/*
 * Ties the life of the mirror service to its provider and starts the mirroring of the chosen shop.
 */
#include "app/core/providers/firestore_sync_service_provider.h"

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/sync/firestore_sync_service.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<FirestoreSyncService>> firestoreSyncServiceProvider =
    provider(QStringLiteral("firestoreSyncServiceProvider"), [](Ref& ref) {
        auto service = std::make_shared<FirestoreSyncService>(ref.watch(appDatabaseProvider),
                                                              *ref.watch(firestoreProvider));
        // The callback holds its own shared pointer, so the service still exists when it is
        // stopped.
        ref.surLiberation([service]() { service->arreter(); });
        return service;
    });

const Provider<std::monostate> demarrerSyncProvider =
    provider(QStringLiteral("demarrerSyncProvider"), [](Ref& ref) {
        // The shop is watched, so choosing another one runs this again; the service is only read
        // and adds no dependency.
        if (const std::optional<QString> boutiqueId = ref.watch(activeBoutiqueIdProvider))
            ref.read(firestoreSyncServiceProvider)->demarrerToutesLesSync(*boutiqueId);
        return std::monostate();
    });
