#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/values/nombre.h"

class Carte;

// One received article of a reception, with the long keys of the reception format.
struct AppLigneReception {
    QString articleId;
    Nombre quantiteRecue;
    Nombre prixAchatReelEnc;
    std::optional<Nombre> chargesDirectesTotalesEnc;
    QStringList chargesLiees; // ids of the shop's expenses
    std::optional<QString> numLot;
    std::optional<QDateTime> dateExpiration; // local midnight of the chosen day
    std::optional<QString> numSerie;
    QString emplacementId;

    // Missing keys take their defaults; the expiry is read as a timestamp only; a value of another
    // type throws ErreurValeur.
    static AppLigneReception depuisFirestore(const Carte& donnees);
    // All nine keys in their written order, absent values as null (batch and serial trimmed, null when
    // blank), the expiry as a timestamp.
    Carte versFirestore() const;

    bool operator==(const AppLigneReception&) const = default;
};
