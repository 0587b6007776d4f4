#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ReapprovisionnementRepository;

// The restocking repository; rebuilt when the document database changes.
extern const Provider<std::shared_ptr<ReapprovisionnementRepository>> reapprovisionnementRepositoryProvider;
