/*
 * Builds the shared reception repository from the document database handle alone, which is
 * dereferenced here and so must be set by then.
 */
#include "app/presentation/providers/achats/reception_repository_provider.h"

#include "app/data/repositories/achats/reception_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<ReceptionRepository>> receptionRepositoryProvider =
    provider(QStringLiteral("receptionRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<ReceptionRepository>(*ref.watch(firestoreProvider)); });
