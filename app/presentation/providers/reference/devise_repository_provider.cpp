/*
 * Builds the DeviseRepository on the watched database, whose pointer must be non-null because it
 * is dereferenced at once.
 */
#include "app/presentation/providers/reference/devise_repository_provider.h"

#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<DeviseRepository>> deviseRepositoryProvider =
    provider(QStringLiteral("deviseRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<DeviseRepository>(*ref.watch(firestoreProvider)); });
