#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class PrestationRepository;

// The shared service-job repository; rebuilt when the document database changes.
extern const Provider<std::shared_ptr<PrestationRepository>> prestationRepositoryProvider;
