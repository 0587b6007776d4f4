#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// An appointment of boutiques/{id}/rdv; an immutable value.
struct AppRdv {
    QString id;
    QString serviceId;
    QString nomService;
    QString clientId;
    std::optional<QString> employeId;
    QDateTime dateHeure; // local time
    Nombre dureeMin = Nombre(30);
    QString statut = QStringLiteral("planifie");
    std::optional<QString> venteId;
    bool surbooking = false;
    QString origine = QStringLiteral("boutique");
    std::optional<QString> ventePrepayeeId;
    std::optional<qint64> ligneVentePrepayeeId;
    std::optional<QString> annulePar;

    // date_heure: a timestamp as that instant, an integer as milliseconds since the epoch, anything
    // else (or nothing) as maintenant. Another field of the wrong type throws ErreurValeur.
    static AppRdv depuisFirestore(const QString& id, const Carte& donnees, const QDateTime& maintenant);

    friend bool operator==(const AppRdv&, const AppRdv&) = default;
};
