/*
 * Builds the objective repository. The finance repository is handed over as a shared pointer,
 * while the database and the clock are dereferenced; a change of clock also rebuilds it.
 */
#include "app/core/providers/objectif_repository_provider.h"

#include "app/core/providers/finance_repository_provider.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<ObjectifRepository>> objectifRepositoryProvider =
    provider(QStringLiteral("objectifRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ObjectifRepository>(
            *ref.watch(firestoreProvider), ref.watch(financeRepositoryProvider), *ref.watch(horlogeProvider));
    });
