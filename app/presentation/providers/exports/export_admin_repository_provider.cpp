/*
 * Builds the export repository from the watched database handle and the functions client of the
 * application context. The client is read without a watch, so it cannot trigger a rebuild by
 * itself.
 */
#include "app/presentation/providers/exports/export_admin_repository_provider.h"

#include "app/data/repositories/exports/export_admin_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/kit_cloud.h"

const Provider<std::shared_ptr<ExportAdminRepository>> exportAdminRepositoryProvider =
    provider(QStringLiteral("exportAdminRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ExportAdminRepository>(*ref.watch(firestoreProvider),
                                                       contexteApplication().kit->fonctions());
    });
