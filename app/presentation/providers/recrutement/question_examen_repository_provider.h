#pragma once

#include <memory>

#include <QList>

#include "app/data/models/recrutement/app_question_examen.h"
#include "platform/state/conteneur.h"

class QuestionExamenRepository;

// The exam question bank over firestoreProvider.
extern const Provider<std::shared_ptr<QuestionExamenRepository>> questionExamenRepositoryProvider;
// Every question of the bank, live, as the bank screen watches it; released when no view watches it.
extern const ProviderFlux<QList<AppQuestionExamen>> toutesLesQuestionsExamenProvider;
