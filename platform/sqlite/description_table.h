#pragma once

// What the generic reads and writes need to know of one table: its SQL name, key, columns, and the
// mapping between a result row or an insert/update set and the table's own record types. Built once per
// table with decrireTable() (colonnes_table.h).
//
// The insert/update set of a table holds one std::optional per column: a value is written, nothing is
// left as stored (or to its default on insert). For a nullable column the value is itself optional, so
// that NULL can be written.

#include <cstddef>
#include <functional>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>
#include <QtGlobal>

class RequeteSqlite;

using ValeurSql = std::variant<std::nullptr_t, qint64, double, QString>;

struct ValeurColonne {
    QString colonne;
    ValeurSql valeur;
};

template <typename Donnees, typename Compagnon> struct DescriptionTable {
    QString nom;
    QString cle;
    QStringList colonnes; // in column order
    QStringList requises; // NOT NULL without a default: every insert gives them
    // The record from a row whose result columns are `colonnes`, in that order, from `premiere` on.
    std::function<Donnees(const RequeteSqlite& ligne, int premiere)> lire;
    std::function<std::vector<ValeurColonne>(const Compagnon&)> valeurs;
};
