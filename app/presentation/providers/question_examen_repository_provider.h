#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class QuestionExamenRepository;

// The exam question bank over firestoreProvider.
extern const Provider<std::shared_ptr<QuestionExamenRepository>> questionExamenRepositoryProvider;
