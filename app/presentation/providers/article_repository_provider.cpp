/*
 * Builds the shared article repository from the document database handle alone, without the
 * offline-aware writer or the cache database.
 */
#include "app/presentation/providers/article_repository_provider.h"

#include "app/data/repositories/article_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<ArticleRepository>> articleRepositoryProvider =
    provider(QStringLiteral("articleRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<ArticleRepository>(*ref.watch(firestoreProvider)); });
