#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class ReceptionRepository;

// The shared reception repository; rebuilt when the document database changes.
extern const Provider<std::shared_ptr<ReceptionRepository>> receptionRepositoryProvider;
