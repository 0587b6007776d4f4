#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "app/data/models/reseau/document_snapshot_adapter.h"
#include "platform/state/conteneur.h"

class ParrainageRepository;

// Over firestoreProvider and the functions client, rebuilt with it.
extern const Provider<std::shared_ptr<ParrainageRepository>> parrainageRepositoryProvider;
// The shop document as the sponsorship view reads it, live; released when unwatched.
extern const Famille<ProviderFlux<std::optional<DocumentSnapshotAdapter>>, QString>
    parrainageBoutiqueProvider;
