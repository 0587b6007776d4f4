#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class SurPlaceRepository;

// The on-site ordering repository (no dependencies).
extern const Provider<std::shared_ptr<SurPlaceRepository>> surPlaceRepositoryProvider;
