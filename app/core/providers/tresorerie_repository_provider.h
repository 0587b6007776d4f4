#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class TresorerieRepository;

// The treasury repository over the document database; rebuilt when that changes.
extern const Provider<std::shared_ptr<TresorerieRepository>> tresorerieRepositoryProvider;
