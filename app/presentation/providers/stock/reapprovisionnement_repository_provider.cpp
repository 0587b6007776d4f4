/*
 * Builds the ReapprovisionnementRepository from the watched database and an injected clock. Taking
 * the clock from horlogeProvider lets a container supply another time source without touching the
 * repository.
 */
#include "app/presentation/providers/stock/reapprovisionnement_repository_provider.h"

#include "app/core/repositories/stock/reapprovisionnement_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<ReapprovisionnementRepository>> reapprovisionnementRepositoryProvider =
    provider(QStringLiteral("reapprovisionnementRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ReapprovisionnementRepository>(*ref.watch(firestoreProvider),
                                                               *ref.watch(horlogeProvider));
    });
