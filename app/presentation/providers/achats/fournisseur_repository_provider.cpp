/*
 * Builds the shared supplier repository from four watched providers, and builds it again when one
 * of them changes.
 */
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"

#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/offline_aware_write_service_provider.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<FournisseurRepository>> fournisseurRepositoryProvider =
    provider(QStringLiteral("fournisseurRepositoryProvider"), [](Ref& ref) {
        // The database handle and the clock are dereferenced here, so both must be set; the writer
        // and the cache are handed on as they come.
        return std::make_shared<FournisseurRepository>(
            *ref.watch(firestoreProvider), ref.watch(offlineAwareWriteServiceProvider),
            ref.watch(appDatabaseProvider), *ref.watch(horlogeProvider));
    });
