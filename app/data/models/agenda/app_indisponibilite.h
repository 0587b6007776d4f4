#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"

class Carte;

// A period during which one collaborator takes no appointment, boutiques/{b}/indisponibilites/{id}. Start
// and end keep the backend's microseconds; the dates are shown in local time.
struct AppIndisponibilite {
    QString id;
    QString employeId;
    Horodatage debut;
    Horodatage fin;
    std::optional<QString> motif;

    // A missing start or end reads as now; a field of the wrong kind throws ErreurValeur.
    static AppIndisponibilite
    depuisFirestore(const QString& id, const Carte& donnees, const Horloge& horloge);

    QDateTime debutLocal() const { return debut.versQDateTimeLocale(); }
    QDateTime finLocal() const { return fin.versQDateTimeLocale(); }
    // Half-open periods: strictly debut < fin of the other on both sides, to the microsecond.
    bool chevauche(const Horodatage& debutCreneau, const Horodatage& finCreneau) const;

    friend bool operator==(const AppIndisponibilite&, const AppIndisponibilite&) = default;
};
