/*
 * Builds the shared catalogue repository from the document database handle alone, watched so that
 * a new handle gives a new repository.
 */
#include "app/presentation/providers/catalog_repository_provider.h"

#include "app/data/repositories/catalog_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<CatalogRepository>> catalogRepositoryProvider =
    provider(QStringLiteral("catalogRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<CatalogRepository>(*ref.watch(firestoreProvider)); });
