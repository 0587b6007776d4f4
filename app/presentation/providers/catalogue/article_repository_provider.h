#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ArticleRepository;

// The shared article repository, over the document database, the offline-aware writer and the cache.
extern const Provider<std::shared_ptr<ArticleRepository>> articleRepositoryProvider;
