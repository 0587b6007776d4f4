#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/recrutement/app_question_examen.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The exam question bank, questions_examen_dealer. Backend failures reach the caller unchanged. The
// document database must outlive the repository.
class QuestionExamenRepository final
{
public:
    explicit QuestionExamenRepository(BaseDocuments& documents);

    // Every question, in the backend's order; a question that cannot be read fails the snapshot.
    Flux<QList<AppQuestionExamen>> ecouterToutesLesQuestions() const;
    QCoro::Task<> creerQuestion(QString bonneReponseId,
                                QString enonce,
                                QList<AppOptionQuestion> options,
                                Nombre points,
                                QString theme);
    // Fails when the question no longer exists.
    QCoro::Task<> modifierQuestion(bool actif,
                                   QString bonneReponseId,
                                   QString enonce,
                                   QList<AppOptionQuestion> options,
                                   Nombre points,
                                   QString questionId,
                                   QString theme);
    // One batch: every element or none, values copied as given; `options` must be a list when present
    // (else ErreurValeur and nothing written). Gives the number of elements.
    QCoro::Task<int> importerQuestions(QList<Carte> elements);

private:
    BaseDocuments& m_documents;
};
