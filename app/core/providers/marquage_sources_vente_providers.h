#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class BonCommandeClientRepository;
class DevisRepository;

// The repositories of the documents a sale can come from, over firestoreProvider (and horlogeProvider for
// quotes and client orders); each rebuilt when those change.
extern const Provider<std::shared_ptr<DevisRepository>> devisRepositoryProvider;
extern const Provider<std::shared_ptr<BonCommandeClientRepository>> bonCommandeClientRepositoryProvider;
