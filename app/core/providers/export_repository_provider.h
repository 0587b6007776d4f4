#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ExportRepository;

// The shop's export datasets over the document database; rebuilt when that changes.
extern const Provider<std::shared_ptr<ExportRepository>> exportRepositoryProvider;
