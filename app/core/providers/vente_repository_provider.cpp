/*
 * Builds the sales repository from the cloud database, which is dereferenced, and the local
 * database, passed on just as its provider gives it.
 */
#include "app/core/providers/vente_repository_provider.h"

#include "app/core/repositories/ventes/vente_repository.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<VenteRepository>> venteRepositoryProvider =
    provider(QStringLiteral("venteRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<VenteRepository>(*ref.watch(firestoreProvider),
                                                 ref.watch(appDatabaseProvider));
    });
