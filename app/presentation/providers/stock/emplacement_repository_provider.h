#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class EmplacementRepository;

// The shared location repository; rebuilt when the document database, the offline-aware writer or the cache
// changes.
extern const Provider<std::shared_ptr<EmplacementRepository>> emplacementRepositoryProvider;
