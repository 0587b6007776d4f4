/*
 * Supplies the collaborator repository and a separate refresh flag. The two are independent: a
 * rebuilt repository does not change the flag.
 */
#include "app/presentation/providers/reseau/collaborateurs_dealer_providers.h"

#include "app/core/repositories/reseau/collaborateur_dealer_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<CollaborateurDealerRepository>> collaborateurDealerRepositoryProvider =
    provider(QStringLiteral("collaborateurDealerRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<CollaborateurDealerRepository>(*ref.watch(firestoreProvider));
    });

// Starts false, so views must do their first read without waiting for it.
const ProviderEtat<bool> collaborateursDealerAActualiserProvider =
    providerEtat(QStringLiteral("collaborateursDealerAActualiserProvider"), [](Ref&) { return false; });
