/*
 * Binds the currency repository to the document database; because firestoreProvider is watched, a
 * new handle brings a new repository.
 */
#include "app/presentation/providers/devise_repository_provider.h"

#include "app/data/repositories/devise_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<DeviseRepository>> deviseRepositoryProvider =
    provider(QStringLiteral("deviseRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<DeviseRepository>(*ref.watch(firestoreProvider)); });
