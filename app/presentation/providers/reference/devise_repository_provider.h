#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class DeviseRepository;

// The currencies referential and the shops' currency over firestoreProvider.
extern const Provider<std::shared_ptr<DeviseRepository>> deviseRepositoryProvider;
