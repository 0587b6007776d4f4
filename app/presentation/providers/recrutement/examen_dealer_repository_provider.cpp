/*
 * Ties the ExamenDealerRepository to the current database: watching firestoreProvider, instead of
 * reading it once, is what makes the rebuild happen.
 */
#include "app/presentation/providers/recrutement/examen_dealer_repository_provider.h"

#include "app/core/repositories/recrutement/examen_dealer_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<ExamenDealerRepository>> examenDealerRepositoryProvider =
    provider(QStringLiteral("examenDealerRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ExamenDealerRepository>(*ref.watch(firestoreProvider));
    });
