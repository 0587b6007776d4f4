#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ContratRepository;

// The contract repository over the backend handle; rebuilt when the handle changes.
extern const Provider<std::shared_ptr<ContratRepository>> contratRepositoryProvider;
