#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ParcoursDealerRepository;

// The recruitment path settings over firestoreProvider.
extern const Provider<std::shared_ptr<ParcoursDealerRepository>> parcoursDealerRepositoryProvider;
