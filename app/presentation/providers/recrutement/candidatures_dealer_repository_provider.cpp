/*
 * Hands out the CandidaturesDealerRepository as a shared_ptr, so a holder keeps its instance alive
 * even if the provider later builds another for a new database.
 */
#include "app/presentation/providers/recrutement/candidatures_dealer_repository_provider.h"

#include "app/data/repositories/recrutement/candidatures_dealer_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<CandidaturesDealerRepository>> candidaturesDealerRepositoryProvider =
    provider(QStringLiteral("candidaturesDealerRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<CandidaturesDealerRepository>(*ref.watch(firestoreProvider));
    });
