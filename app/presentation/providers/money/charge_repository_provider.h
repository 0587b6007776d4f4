#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ChargeRepository;

// The shared expense repository; rebuilt when the document database or the offline-aware writer changes.
extern const Provider<std::shared_ptr<ChargeRepository>> chargeRepositoryProvider;
