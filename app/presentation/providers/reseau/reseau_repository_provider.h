#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ReseauRepository;

// The network's reads and calls over firestoreProvider and the kit's functions, for the container's life.
extern const Provider<std::shared_ptr<ReseauRepository>> reseauRepositoryProvider;
