/*
 * Builds the user repository and the current-user service side by side. Each watches the database
 * on its own and neither uses the other, so reading one does not build the other.
 */
#include "app/presentation/providers/session/user_providers.h"

#include "app/core/services/current_user_service.h"
#include "app/data/repositories/session/user_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<UserRepository>> userRepositoryProvider =
    provider(QStringLiteral("userRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<UserRepository>(*ref.watch(firestoreProvider)); });

const Provider<std::shared_ptr<CurrentUserService>> currentUserServiceProvider =
    provider(QStringLiteral("currentUserServiceProvider"),
             [](Ref& ref) { return std::make_shared<CurrentUserService>(*ref.watch(firestoreProvider)); });
