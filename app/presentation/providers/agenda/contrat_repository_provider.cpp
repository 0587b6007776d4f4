/*
 * Builds the shared contract repository from the watched document database handle, which must be
 * set because it is dereferenced here.
 */
#include "app/presentation/providers/agenda/contrat_repository_provider.h"

#include "app/data/repositories/agenda/contrat_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<ContratRepository>> contratRepositoryProvider =
    provider(QStringLiteral("contratRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<ContratRepository>(*ref.watch(firestoreProvider)); });
