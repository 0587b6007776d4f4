#pragma once

#include <optional>

#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

// One sync conflict (boutiques/{shop}/conflits_sync/{id}): a queued modification that met a newer
// version of its document on the server.
struct AppConflitSync {
    QString id;
    QString collectionCible;
    QString documentId;
    Carte versionServeur;
    Carte versionLocaleTentee;
    QString appareilIdOrigine;
    std::optional<Horodatage> modifTimestampAttendu;
    std::optional<Horodatage> modifTimestampReel;
    std::optional<Horodatage> dateDetection;
    QString statut; // "non_resolu" when absent

    // A field of the wrong type throws ErreurValeur.
    static AppConflitSync depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppConflitSync&, const AppConflitSync&) = default;
};
