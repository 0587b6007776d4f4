#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class BoutiqueRepository;

// The shop documents over firestoreProvider and the system clock.
extern const Provider<std::shared_ptr<BoutiqueRepository>> boutiqueRepositoryProvider;
