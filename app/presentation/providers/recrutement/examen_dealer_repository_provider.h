#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ExamenDealerRepository;

// The dealer exam's attempts over firestoreProvider, rebuilt when it changes.
extern const Provider<std::shared_ptr<ExamenDealerRepository>> examenDealerRepositoryProvider;
