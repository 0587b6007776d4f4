/*
 * Builds the shared service-job repository, whose single dependency is the document database
 * handle, watched and dereferenced when the provider runs.
 */
#include "app/presentation/providers/agenda/prestation_repository_provider.h"

#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<PrestationRepository>> prestationRepositoryProvider =
    provider(QStringLiteral("prestationRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<PrestationRepository>(*ref.watch(firestoreProvider)); });
