#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class DiagnosticRepository;

// The shared diagnostic repository; rebuilt, with an empty stock cache, when one of the repositories it
// reads through, the document database or the clock changes.
extern const Provider<std::shared_ptr<DiagnosticRepository>> diagnosticRepositoryProvider;
