#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A service job, boutiques/{b}/prestations/{id}: the carrying out of one service line of a sale.
// Dates are local date-times.
struct AppPrestation {
    QString id;
    QString venteId;
    qint64 ligneVenteId = 0; // the line's position in the sale's lignes
    QString statut = QStringLiteral("en_cours");
    Nombre totalDepensesEnc;
    std::optional<QDateTime> dateDebut;
    std::optional<QDateTime> dateFin;
    std::optional<QString> notes;
    std::optional<QDateTime> modifTimestamp;

    // A field of the wrong kind throws ErreurValeur.
    static AppPrestation depuisFirestore(const QString& id, const Carte& donnees);

    bool estEnCours() const { return statut == QLatin1String("en_cours"); }
    bool estTerminee() const { return statut == QLatin1String("terminee"); }
};
