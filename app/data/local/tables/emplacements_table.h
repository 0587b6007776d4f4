#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// A stock location of a shop, as the cache keeps it.
// One field per column of emplacements_table, in column order.
struct EmplacementsTableData {
    QString id;
    QString boutiqueId;
    QString site;
    QString warehouse;
    std::optional<QString> bay;
    std::optional<QString> row;
    std::optional<QString> tier;
    std::optional<QString> bin;
    QString locationNum;
    std::optional<QString> code;
    bool estDefaut{};
    QString statut;

    friend bool operator==(const EmplacementsTableData&, const EmplacementsTableData&) = default;
};

// Insert/update set of emplacements_table: the columns that hold a value are written, the others are left as
// they are.
struct EmplacementsTableCompanion {
    std::optional<QString> id;
    std::optional<QString> boutiqueId;
    std::optional<QString> site;
    std::optional<QString> warehouse;
    std::optional<std::optional<QString>> bay;
    std::optional<std::optional<QString>> row;
    std::optional<std::optional<QString>> tier;
    std::optional<std::optional<QString>> bin;
    std::optional<QString> locationNum;
    std::optional<std::optional<QString>> code;
    std::optional<bool> estDefaut;
    std::optional<QString> statut;
};

struct EmplacementsTable {
    static const DescriptionTable<EmplacementsTableData, EmplacementsTableCompanion>& description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
