#pragma once

#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// One option of a bank question.
struct AppOptionQuestion {
    QString id;
    QString texte;

    // `id` and `texte`, empty texts when absent.
    static AppOptionQuestion depuisMap(const Carte& donnees);
    Carte versMap() const;

    friend bool operator==(const AppOptionQuestion&, const AppOptionQuestion&) = default;
};

// One question of the exam bank, questions_examen_dealer/{id}; it holds the correct answer.
struct AppQuestionExamen {
    QString id;
    QString theme;
    QString enonce;
    QList<AppOptionQuestion> options;
    QString bonneReponseId;
    Nombre points = Nombre(qint64(1));
    bool actif = true;

    // A present field of the wrong kind throws ErreurValeur.
    static AppQuestionExamen depuisFirestore(const QString& id, const Carte& donnees);
    // The JSON object of the import and export format, keys in order, `actif` always written.
    Carte versJson() const;
};

// The export's order: by the theme's position among the nine (a theme outside them first), then by
// statement in character-code order.
void trierPourExport(QList<AppQuestionExamen>& questions);
