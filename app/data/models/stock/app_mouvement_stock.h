#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A stock movement of boutiques/{boutiqueId}/mouvements_stock/{movementId}, journalled by the backend.
struct AppMouvementStock {
    QString id;
    QString type;
    QString articleId;
    Nombre qte;
    std::optional<QString> emplacementSrcId;
    std::optional<QString> emplacementDestId;
    std::optional<QString> employeId;
    std::optional<QDateTime> horodatage; // local time
    std::optional<QString> motif;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppMouvementStock depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppMouvementStock&, const AppMouvementStock&) = default;
};
