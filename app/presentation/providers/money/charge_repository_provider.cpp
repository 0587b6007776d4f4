/*
 * Builds the expense repository from the database, the offline-aware writer and the clock. All
 * three are watched, so replacing one replaces the repository; the database and the clock are
 * dereferenced and must not be null.
 */
#include "app/presentation/providers/money/charge_repository_provider.h"

#include "app/core/repositories/money/charge_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/offline_aware_write_service_provider.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<ChargeRepository>> chargeRepositoryProvider =
    provider(QStringLiteral("chargeRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ChargeRepository>(*ref.watch(firestoreProvider),
                                                  ref.watch(offlineAwareWriteServiceProvider),
                                                  *ref.watch(horlogeProvider));
    });
