/*
 * Supplies the exam question repository and, on top of it, a live list of its questions.
 */
#include "app/presentation/providers/recrutement/question_examen_repository_provider.h"

#include "app/data/repositories/recrutement/question_examen_repository.h"
#include "app/data/sources/session_providers.h"

const Provider<std::shared_ptr<QuestionExamenRepository>> questionExamenRepositoryProvider =
    provider(QStringLiteral("questionExamenRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<QuestionExamenRepository>(*ref.watch(firestoreProvider));
    });

// Watches the repository provider, so a new database yields a new repository and then a new
// subscription to the questions.
const ProviderFlux<QList<AppQuestionExamen>> toutesLesQuestionsExamenProvider = providerFlux(
    QStringLiteral("toutesLesQuestionsExamenProvider"),
    [](Ref& ref) { return ref.watch(questionExamenRepositoryProvider)->ecouterToutesLesQuestions(); },
    OptionsProvider{.liberationAuto = true});
