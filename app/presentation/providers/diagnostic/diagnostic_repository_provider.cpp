/*
 * Assembles the diagnostic repository from five other repositories, the document database and the
 * clock. Every dependency is obtained with watch, so a change in one of them replaces the instance
 * along with whatever it had cached. The database and the clock are dereferenced here, so their
 * providers must not yield null.
 */
#include "app/presentation/providers/diagnostic/diagnostic_repository_provider.h"

#include "app/core/providers/finance_repository_provider.h"
#include "app/core/providers/objectif_repository_provider.h"
#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/boutique/boutique_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<DiagnosticRepository>> diagnosticRepositoryProvider =
    provider(QStringLiteral("diagnosticRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<DiagnosticRepository>(
            ref.watch(financeRepositoryProvider), ref.watch(objectifRepositoryProvider),
            ref.watch(chargeRepositoryProvider), ref.watch(boutiqueRepositoryProvider),
            ref.watch(clientRepositoryProvider), *ref.watch(firestoreProvider), *ref.watch(horlogeProvider));
    });
