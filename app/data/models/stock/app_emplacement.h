#pragma once

#include <optional>

#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"

class Carte;

// A storage location of boutiques/{boutiqueId}/emplacements/{emplacementId}.
struct AppEmplacement {
    QString id;
    QString site;
    QString warehouse;
    std::optional<QString> bay;
    std::optional<QString> row;
    std::optional<QString> tier;
    std::optional<QString> bin;
    QString locationNum;
    std::optional<QString> code; // "EMP-" and the creation time in milliseconds
    bool estDefaut = false;
    QString statut = QStringLiteral("actif"); // "actif" or "inactif"
    std::optional<Nombre> capaciteMax;        // whole or fractional, as stored
    // The version a modification passes on as its known modification time, kept to the nanosecond;
    // versQDateTimeLocale() gives the local date-time.
    std::optional<Horodatage> modifTimestamp;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppEmplacement depuisFirestore(const QString& id, const Carte& donnees);
};
