/*
 * Builds the SecteurActiviteRepository from the watched database; the shared_ptr lets a caller
 * keep using its instance while the provider moves to another.
 */
#include "app/presentation/providers/reference/secteur_activite_repository_provider.h"

#include "app/data/repositories/reference/secteur_activite_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<SecteurActiviteRepository>> secteurActiviteRepositoryProvider =
    provider(QStringLiteral("secteurActiviteRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<SecteurActiviteRepository>(*ref.watch(firestoreProvider));
    });
