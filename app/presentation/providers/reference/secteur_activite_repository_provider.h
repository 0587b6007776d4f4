#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class SecteurActiviteRepository;

// The activity-sectors referential over firestoreProvider.
extern const Provider<std::shared_ptr<SecteurActiviteRepository>> secteurActiviteRepositoryProvider;
