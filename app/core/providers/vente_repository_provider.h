#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class VenteRepository;

// The shared sales repository; rebuilt when the document database or the local database changes.
extern const Provider<std::shared_ptr<VenteRepository>> venteRepositoryProvider;
