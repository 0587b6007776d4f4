#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// A unit of a shop's catalogue, as the cache keeps it.
// One field per column of unites_table, in column order.
struct UnitesTableData {
    QString id;
    QString boutiqueId;
    QString nom;

    friend bool operator==(const UnitesTableData&, const UnitesTableData&) = default;
};

// Insert/update set of unites_table: the columns that hold a value are written, the others are left as they
// are.
struct UnitesTableCompanion {
    std::optional<QString> id;
    std::optional<QString> boutiqueId;
    std::optional<QString> nom;
};

struct UnitesTable {
    static const DescriptionTable<UnitesTableData, UnitesTableCompanion>& description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
