#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class RdvRepository;

// The appointments repository over the backend handle, the offline-aware writer and the cache database;
// rebuilt when one of them changes.
extern const Provider<std::shared_ptr<RdvRepository>> rdvRepositoryProvider;
