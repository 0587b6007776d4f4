#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ObjectifRepository;

// The shared objective repository; rebuilt when the document database or the finance repository changes.
extern const Provider<std::shared_ptr<ObjectifRepository>> objectifRepositoryProvider;
