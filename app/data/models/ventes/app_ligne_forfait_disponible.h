#pragma once

#include <optional>

#include <QString>

#include "platform/values/nombre.h"

// A prepaid package line of a validated sale with the sessions it still has.
struct AppLigneForfaitDisponible {
    QString venteId;
    qint64 ligneIndex = 0;
    QString nomArticle;
    QString articleId;
    std::optional<QString> clientId;
    Nombre nombreSeances;
    Nombre seancesRestantes;

    // Its key in pickers: the sale id, "_", the line index.
    QString cle() const { return venteId + QLatin1Char('_') + QString::number(ligneIndex); }
};
