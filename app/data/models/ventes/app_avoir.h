#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A credit note, boutiques/{b}/avoirs/{id}. Dates are local date-times.
struct AppAvoir {
    QString id;
    QString venteIdOrigine;
    QString clientId;
    Nombre montantEnc;
    QString statut = QStringLiteral("disponible");
    std::optional<QDateTime> dateCreation;
    std::optional<QString> utiliseSurVenteId;

    // A field of the wrong kind throws ErreurValeur.
    static AppAvoir depuisFirestore(const QString& id, const Carte& donnees);
};

// An amount a sale took from a credit note, boutiques/{b}/avoirs/{a}/consommations/{id}.
struct AppConsommationAvoir {
    QString id;
    QString venteId;
    Nombre montantUtiliseEnc;
    std::optional<QDateTime> date;

    static AppConsommationAvoir depuisFirestore(const QString& id, const Carte& donnees);
};
