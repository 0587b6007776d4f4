#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ProductionRepository;

// The shared production repository; rebuilt when the document database changes.
extern const Provider<std::shared_ptr<ProductionRepository>> productionRepositoryProvider;
