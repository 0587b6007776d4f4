/*
 * Builds the shared article repository from the document database handle, the offline-aware writer
 * and the cache database.
 */
#include "app/presentation/providers/catalogue/article_repository_provider.h"

#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/offline_aware_write_service_provider.h"

const Provider<std::shared_ptr<ArticleRepository>> articleRepositoryProvider =
    provider(QStringLiteral("articleRepositoryProvider"), [](Ref& ref) {
        // Each dependency is watched, so a change of any of the three rebuilds the repository; the
        // handle must be set, as it is dereferenced.
        return std::make_shared<ArticleRepository>(*ref.watch(firestoreProvider),
                                                   ref.watch(offlineAwareWriteServiceProvider),
                                                   ref.watch(appDatabaseProvider));
    });
