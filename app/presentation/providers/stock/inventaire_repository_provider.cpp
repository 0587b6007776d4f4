/*
 * Builds the InventaireRepository on the watched database, which must be non-null at that moment
 * because the pointer is dereferenced.
 */
#include "app/presentation/providers/stock/inventaire_repository_provider.h"

#include "app/data/repositories/stock/inventaire_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<InventaireRepository>> inventaireRepositoryProvider =
    provider(QStringLiteral("inventaireRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<InventaireRepository>(*ref.watch(firestoreProvider)); });
