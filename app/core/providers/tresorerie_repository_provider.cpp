/*
 * Builds the treasury repository from the watched database alone; unlike the finance repository,
 * it is given no clock.
 */
#include "app/core/providers/tresorerie_repository_provider.h"

#include "app/core/repositories/money/tresorerie_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<TresorerieRepository>> tresorerieRepositoryProvider =
    provider(QStringLiteral("tresorerieRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<TresorerieRepository>(*ref.watch(firestoreProvider)); });
