#include "app/core/providers/finance_repository_provider.h"

#include "app/core/repositories/finance_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<FinanceRepository>> financeRepositoryProvider =
    provider(QStringLiteral("financeRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<FinanceRepository>(*ref.watch(firestoreProvider)); });
