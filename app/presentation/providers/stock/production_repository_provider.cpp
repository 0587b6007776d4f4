/*
 * Builds the ProductionRepository on the watched database; readers should take it from the
 * provider again after a change of client.
 */
#include "app/presentation/providers/stock/production_repository_provider.h"

#include "app/core/repositories/stock/production_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<ProductionRepository>> productionRepositoryProvider =
    provider(QStringLiteral("productionRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<ProductionRepository>(*ref.watch(firestoreProvider)); });
