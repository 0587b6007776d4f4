/*
 * Builds the ParcoursDealerRepository over the watched database; the header only forward-declares
 * the class, so code calling its methods must include the repository's header too.
 */
#include "app/presentation/providers/recrutement/parcours_dealer_repository_provider.h"

#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<ParcoursDealerRepository>> parcoursDealerRepositoryProvider =
    provider(QStringLiteral("parcoursDealerRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ParcoursDealerRepository>(*ref.watch(firestoreProvider));
    });
