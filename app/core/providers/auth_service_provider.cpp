/*
 * Builds the authentication service on the watched client, so a change of client gives a new
 * service.
 */
#include "app/core/providers/auth_service_provider.h"

#include "app/core/services/auth_service.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<AuthService>> authServiceProvider =
    provider(QStringLiteral("authServiceProvider"),
             [](Ref& ref) { return std::make_shared<AuthService>(*ref.watch(firebaseAuthProvider)); });
