#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class CollaborateurDealerRepository;

// Over firestoreProvider, rebuilt when it changes.
extern const Provider<std::shared_ptr<CollaborateurDealerRepository>> collaborateurDealerRepositoryProvider;
// True when the dealer's collaborator list must be read again; the list view sets it back on reload.
extern const ProviderEtat<bool> collaborateursDealerAActualiserProvider;
