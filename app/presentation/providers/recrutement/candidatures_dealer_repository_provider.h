#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class CandidaturesDealerRepository;

// The first-contact applications over firestoreProvider.
extern const Provider<std::shared_ptr<CandidaturesDealerRepository>> candidaturesDealerRepositoryProvider;
