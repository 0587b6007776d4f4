#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include "platform/values/valeur.h"

// One question as served to the candidate: no correct answer, ever.
struct AppQuestionExamenCandidat {
    QString questionId;
    QString enonce;
    QList<Carte> options; // as stored: each with `id` and `texte`

    // `options` is required (a list of maps); `question_id` and `enonce` empty when absent. Throws
    // ErreurValeur.
    static AppQuestionExamenCandidat depuisMap(const Carte& donnees);
};

// One exam attempt of tentatives_examen/{id}.
struct AppTentativeExamen {
    QString id;
    QDateTime dateFinPrevue; // UTC
    QList<AppQuestionExamenCandidat> questions;
    QMap<QString, QString> reponses; // question id -> option id
    std::optional<double> scoreFinal;
    std::optional<double> scoreMax;

    // A missing or non-timestamp `date_fin_prevue`, or `reponses` that is not a map of texts, throws
    // ErreurValeur.
    static AppTentativeExamen depuisFirestore(const QString& id, const Carte& donnees);
};
