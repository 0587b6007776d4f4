#pragma once

#include <utility>

#include <QDate>
#include <QList>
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

// The period types (value, label), in their order: "mensuel", "trimestriel", "annuel".
const QList<std::pair<QString, QString>>& typesPeriodeObjectif();
// The label of a period type; an unknown value as it is.
QString libelleTypePeriode(const QString& type);
