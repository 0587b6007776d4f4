/*
 * Joins two clients in one AdminMonitoringRepository. Only the database is watched; the functions
 * client is fetched from the application context at each build, so a change there alone triggers
 * no rebuild.
 */
#include "app/presentation/providers/reseau/admin_monitoring_repository_provider.h"

#include "app/data/repositories/reseau/admin_monitoring_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/kit_cloud.h"

const Provider<std::shared_ptr<AdminMonitoringRepository>> adminMonitoringRepositoryProvider =
    provider(QStringLiteral("adminMonitoringRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<AdminMonitoringRepository>(*ref.watch(firestoreProvider),
                                                           contexteApplication().kit->fonctions());
    });
