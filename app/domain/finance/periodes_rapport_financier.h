#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// How the periodic financial report groups its days.
enum class GranulariteRapport {
    jour,
    semaine, // week index ⌊day of the year from 0 / 7⌋, restarting every 1 January (not the ISO week)
    mois,
};

// One group of the report's days: its key ("07/03/2025", "2025-S1", "2025-03") and the first and last of
// the report's days that fall in it.
struct PeriodeRapport {
    QString cle;
    QDate premierJour;
    QDate dernierJour;
    bool operator==(const PeriodeRapport&) const = default;
};

// From the whole days between the two instants: up to 31 by day, up to 180 by week, beyond by month.
GranulariteRapport granulariteRapport(const QDateTime& debut, const QDateTime& fin);
QString clePeriodeRapport(const QDate& jour, GranulariteRapport granularite);
// The groups of every local calendar day from the start's to the end's, in ascending order; none when
// the start's day is after the end's.
QList<PeriodeRapport> periodesRapport(const QDateTime& debut, const QDateTime& fin);
