#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// What a visitor's catalogue request gives the appointment form: its service, its client and the
// date and time the visitor wished (local time), when any.
struct RdvPrefillDemandeCatalogue {
    QString serviceId;
    QString clientId;
    std::optional<QDateTime> dateHeureSouhaitee;
};
