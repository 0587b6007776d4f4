#pragma once

#include <optional>

#include <QString>

#include "platform/state/conteneur.h"

// The active shop id: none until a shop is chosen.
extern const ProviderEtat<std::optional<QString>> activeBoutiqueIdProvider;
