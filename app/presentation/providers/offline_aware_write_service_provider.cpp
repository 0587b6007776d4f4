/*
 * Supplies the offline-aware writer, which receives the container itself instead of watched
 * dependencies, so no provider change replaces it.
 */
#include "app/presentation/providers/offline_aware_write_service_provider.h"

#include "app/data/repositories/offline_aware_write_service.h"

const Provider<std::shared_ptr<OfflineAwareWriteService>> offlineAwareWriteServiceProvider =
    provider(QStringLiteral("offlineAwareWriteServiceProvider"),
             [](Ref& ref) { return std::make_shared<OfflineAwareWriteService>(ref.conteneur()); });
