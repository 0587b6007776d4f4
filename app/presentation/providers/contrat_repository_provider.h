#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ContratRepository;

// The shared contract repository; rebuilt when the document database changes.
extern const Provider<std::shared_ptr<ContratRepository>> contratRepositoryProvider;
