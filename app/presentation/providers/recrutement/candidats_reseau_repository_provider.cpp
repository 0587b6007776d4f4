/*
 * Builds the CandidatsReseauRepository on the database held by firestoreProvider; that pointer is
 * dereferenced here, so it must be non-null when the provider is read.
 */
#include "app/presentation/providers/recrutement/candidats_reseau_repository_provider.h"

#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<CandidatsReseauRepository>> candidatsReseauRepositoryProvider =
    provider(QStringLiteral("candidatsReseauRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<CandidatsReseauRepository>(*ref.watch(firestoreProvider));
    });
