#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class CandidatsReseauRepository;

// The recruitment candidates over firestoreProvider.
extern const Provider<std::shared_ptr<CandidatsReseauRepository>> candidatsReseauRepositoryProvider;
