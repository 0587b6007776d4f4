#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class BonCommandeRepository;

// The shared purchase-order repository; rebuilt when the document database or the clock changes.
extern const Provider<std::shared_ptr<BonCommandeRepository>> bonCommandeRepositoryProvider;
