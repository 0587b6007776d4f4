/*
 * Hands the watched database and clock to the purchase-order repository by dereferencing them, so
 * both providers must yield non-null objects before it is built.
 */
#include "app/core/providers/bon_commande_repository_provider.h"

#include "app/core/repositories/achats/bon_commande_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<BonCommandeRepository>> bonCommandeRepositoryProvider =
    provider(QStringLiteral("bonCommandeRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<BonCommandeRepository>(*ref.watch(firestoreProvider),
                                                       *ref.watch(horlogeProvider));
    });
