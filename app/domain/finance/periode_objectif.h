#pragma once

#include <QDate>
#include <QString>

// The calendar period of an objective: its first and last days.
struct PeriodeObjectif {
    QDate debut;
    QDate fin;

    bool operator==(const PeriodeObjectif&) const = default;
};

// The month ("mensuel"), quarter ("trimestriel") or year ("annuel") `decalage` periods away from the one
// holding `aujourdhui` (negative: before); any other type is taken as "mensuel".
PeriodeObjectif periodeObjectif(const QString& type, const QDate& aujourdhui, int decalage);
