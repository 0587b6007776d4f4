/*
 * Builds the quote repository and the client-order repository. Both take the watched database and
 * clock, and neither provider depends on the other, so a change in how one is built does not touch
 * the other. Both dependencies are dereferenced and must not be null.
 */
#include "app/core/providers/marquage_sources_vente_providers.h"

#include "app/core/repositories/ventes/bon_commande_client_repository.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<DevisRepository>> devisRepositoryProvider =
    provider(QStringLiteral("devisRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<DevisRepository>(*ref.watch(firestoreProvider), *ref.watch(horlogeProvider));
    });

const Provider<std::shared_ptr<BonCommandeClientRepository>> bonCommandeClientRepositoryProvider =
    provider(QStringLiteral("bonCommandeClientRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<BonCommandeClientRepository>(*ref.watch(firestoreProvider),
                                                             *ref.watch(horlogeProvider));
    });
