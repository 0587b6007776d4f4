#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class IndisponibiliteRepository;

// The unavailability repository over the backend handle; rebuilt when the handle changes.
extern const Provider<std::shared_ptr<IndisponibiliteRepository>> indisponibiliteRepositoryProvider;
