/*
 * Builds the shared shop repository from the document database handle and the clock, both watched
 * and both dereferenced here, so a change of either rebuilds it.
 */
#include "app/presentation/providers/boutique/boutique_repository_provider.h"

#include "app/data/repositories/boutique/boutique_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<BoutiqueRepository>> boutiqueRepositoryProvider =
    provider(QStringLiteral("boutiqueRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<BoutiqueRepository>(*ref.watch(firestoreProvider),
                                                    *ref.watch(horlogeProvider));
    });
