#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ArticleRepository;

// The shared article repository, over the application's document database.
extern const Provider<std::shared_ptr<ArticleRepository>> articleRepositoryProvider;
