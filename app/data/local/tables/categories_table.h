#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// An article category of a shop, as the cache keeps it.
// One field per column of categories_table, in column order.
struct CategoriesTableData {
    QString id;
    QString boutiqueId;
    QString nom;

    friend bool operator==(const CategoriesTableData&, const CategoriesTableData&) = default;
};

// Insert/update set of categories_table: the columns that hold a value are written, the others are left as
// they are.
struct CategoriesTableCompanion {
    std::optional<QString> id;
    std::optional<QString> boutiqueId;
    std::optional<QString> nom;
};

struct CategoriesTable {
    static const DescriptionTable<CategoriesTableData, CategoriesTableCompanion>& description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
