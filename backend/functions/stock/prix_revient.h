#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "platform/values/valeur.h"

// An amount as stored: a whole result as an integer, others as a double.
Valeur montantStocke(double montant);

// One purchased line for the share of its direct charges.
struct LigneAchatCharges {
    double quantite = 0;
    double prix = 0;
    std::optional<double> chargesDirectesTotales; // wins over the linked expenses when given
    QStringList chargesLiees;                     // expense ids
};

// The direct charges of each line, in line order: the given total, else the linked expenses' amounts
// (unknown ids count 0). An expense named on several lines counts once, shared between them in
// proportion to q × price (equal parts when all are 0).
QList<double> chargesDirectesParLigne(const QList<LigneAchatCharges>& lignes,
                                      const QMap<QString, double>& montantsCharges);
