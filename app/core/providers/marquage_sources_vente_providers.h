#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class BonCommandeClientRepository;
class DevisRepository;

// The repositories of the documents a sale can come from, over firestoreProvider; each rebuilt when the
// document database changes.
extern const Provider<std::shared_ptr<DevisRepository>> devisRepositoryProvider;
extern const Provider<std::shared_ptr<BonCommandeClientRepository>> bonCommandeClientRepositoryProvider;
