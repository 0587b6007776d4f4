/*
 * Builds the finance repository from the watched database and clock. The objective repository's
 * provider watches this one, so a new instance here causes that repository to be rebuilt too.
 */
#include "app/core/providers/finance_repository_provider.h"

#include "app/core/repositories/money/finance_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<FinanceRepository>> financeRepositoryProvider =
    provider(QStringLiteral("financeRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<FinanceRepository>(*ref.watch(firestoreProvider),
                                                   *ref.watch(horlogeProvider));
    });
