#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A payment of an expense, boutiques/{b}/charges/{c}/paiements/{id}, written by the backend only.
struct AppPaiementCharge {
    QString id;
    Nombre montantEnc = Nombre(0);
    QString modePaiement = QStringLiteral("administration");
    std::optional<QDateTime> date; // local time

    // A value of another type throws ErreurValeur.
    static AppPaiementCharge depuisFirestore(const QString& id, const Carte& donnees);
};
