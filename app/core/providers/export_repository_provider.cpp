/*
 * Builds the export repository from the watched database and clock, so a change of clock also
 * gives a new repository.
 */
#include "app/core/providers/export_repository_provider.h"

#include "app/core/repositories/exports/export_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<ExportRepository>> exportRepositoryProvider =
    provider(QStringLiteral("exportRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ExportRepository>(*ref.watch(firestoreProvider), *ref.watch(horlogeProvider));
    });
