#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class InventaireRepository;

// The shared inventory repository; rebuilt when the document database changes.
extern const Provider<std::shared_ptr<InventaireRepository>> inventaireRepositoryProvider;
