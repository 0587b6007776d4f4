#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class AdminMonitoringRepository;

// The operators' reads and calls over firestoreProvider and the kit's functions, rebuilt with the client.
extern const Provider<std::shared_ptr<AdminMonitoringRepository>> adminMonitoringRepositoryProvider;
