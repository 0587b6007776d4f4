#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ExportAdminRepository;

// The platform's export datasets over firestoreProvider and the kit's functions; rebuilt when the database
// handle changes.
extern const Provider<std::shared_ptr<ExportAdminRepository>> exportAdminRepositoryProvider;
