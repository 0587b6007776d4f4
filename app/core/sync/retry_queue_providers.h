#pragma once

#include <memory>
#include <variant>

#include "app/core/sync/operation_rejouee.h"
#include "platform/state/conteneur.h"

class RetryQueueService;

// The replays of the operation types that other features own: each feature adds its own, by type,
// in this provider's factory. A queued type without one stays waiting.
extern const Provider<std::shared_ptr<const GestionnairesRejeu>> gestionnairesRejeuProvider;
// One service for the whole container, built again when the database or the handlers change.
extern const Provider<std::shared_ptr<RetryQueueService>> retryQueueServiceProvider;
// Starts runs for the active shop and the signed-in user: at each evaluation while online (the user
// or the shop changed) and at each change from offline to online. Never released.
extern const Provider<std::monostate> demarrerRejeuProvider;
