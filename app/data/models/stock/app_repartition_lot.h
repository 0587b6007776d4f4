#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// A share of a sold or moved quantity on one lot, or on the part of a location no lot covers (no lot
// number then).
struct AppRepartitionLot {
    std::optional<QString> numLot;
    QString emplacementId; // "" when the stock entry has none
    Nombre quantite;
    std::optional<QDateTime> dateExpiration;
    std::optional<QString> numSerie;
    std::optional<QString> numeroBl;

    // The lot share map: emplacement_id, num_lot, quantite, date_expiration (integer milliseconds or
    // null), num_serie, numero_bl.
    Carte versFirestore() const;
};

// The allocation of one component of a combination line.
struct AppRepartitionComposant {
    QString articleComposantId;
    QString nomComposant;
    Nombre quantiteTotale;
    QList<AppRepartitionLot> repartition; // empty for a service
    bool estService = false;

    // article_composant_id, nom_composant, quantite_totale, est_service, repartition.
    Carte versFirestore() const;
};

// The lot share maps of the shares, in order.
Liste repartitionVersFirestore(const QList<AppRepartitionLot>& parts);
