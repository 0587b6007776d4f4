#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class OfflineAwareWriteService;

// The offline-aware writer; watches nothing and lives as long as the container.
extern const Provider<std::shared_ptr<OfflineAwareWriteService>> offlineAwareWriteServiceProvider;
