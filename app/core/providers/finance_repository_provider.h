#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class FinanceRepository;

// The shared finance repository; rebuilt when the document database or the clock changes.
extern const Provider<std::shared_ptr<FinanceRepository>> financeRepositoryProvider;
