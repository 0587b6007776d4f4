#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class SessionCaisseRepository;

// The shop's settings, cash sessions and billing information over firestoreProvider; lives as long as
// the container.
extern const Provider<std::shared_ptr<SessionCaisseRepository>> sessionCaisseRepositoryProvider;
