/*
 * Builds the shared unavailability repository from the document database handle and the clock.
 */
#include "app/presentation/providers/agenda/indisponibilite_repository_provider.h"

#include "app/data/repositories/agenda/indisponibilite_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<IndisponibiliteRepository>> indisponibiliteRepositoryProvider =
    provider(QStringLiteral("indisponibiliteRepositoryProvider"), [](Ref& ref) {
        // Both are watched, so replacing either one, such as the clock in a test, gives a new
        // repository.
        return std::make_shared<IndisponibiliteRepository>(*ref.watch(firestoreProvider),
                                                           *ref.watch(horlogeProvider));
    });
