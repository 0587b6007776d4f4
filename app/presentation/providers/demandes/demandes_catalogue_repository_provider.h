#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "platform/state/conteneur.h"

class DemandesCatalogueRepository;

// The catalogue-requests repository over firestoreProvider.
extern const Provider<std::shared_ptr<DemandesCatalogueRepository>> demandesCatalogueRepositoryProvider;
// The uid of the signed-in user, or none.
extern const Provider<std::optional<QString>> auteurDemandeIdProvider;
// Raised by one after each change of a request made here; the list reloads at each change.
extern const ProviderEtat<int> demandesModifieesProvider;
// The number of received requests of a shop; released when unwatched.
extern const Famille<ProviderFutur<qint64>, QString> compteDemandesRecuesProvider;
