/*
 * Builds the SessionCaisseRepository on the watched database, so the instance handed out always
 * matches the client current at that build.
 */
#include "app/presentation/providers/session_caisse_repository_provider.h"

#include "app/core/repositories/session_caisse_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<SessionCaisseRepository>> sessionCaisseRepositoryProvider =
    provider(QStringLiteral("sessionCaisseRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<SessionCaisseRepository>(*ref.watch(firestoreProvider)); });
