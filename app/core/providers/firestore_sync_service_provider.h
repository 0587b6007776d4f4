#pragma once

#include <memory>
#include <variant>

#include "platform/state/conteneur.h"

class FirestoreSyncService;

// The mirror of the active shop, built from the cache, the four repositories and the document
// database; stopped when the provider is disposed (also before a rebuild).
extern const Provider<std::shared_ptr<FirestoreSyncService>> firestoreSyncServiceProvider;
// Starts the mirror of the active shop at each build, when a shop is active; does nothing otherwise.
extern const Provider<std::monostate> demarrerSyncProvider;
