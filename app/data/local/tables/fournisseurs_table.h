#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// A supplier of a shop, as the cache keeps it.
// One field per column of fournisseurs_table, in column order.
struct FournisseursTableData {
    QString id;
    QString boutiqueId;
    QString raisonSociale;
    std::optional<QString> contact;
    std::optional<QString> telephone;
    std::optional<QString> email;
    QString statut;

    friend bool operator==(const FournisseursTableData&, const FournisseursTableData&) = default;
};

// Insert/update set of fournisseurs_table: the columns that hold a value are written, the others are left as
// they are.
struct FournisseursTableCompanion {
    std::optional<QString> id;
    std::optional<QString> boutiqueId;
    std::optional<QString> raisonSociale;
    std::optional<std::optional<QString>> contact;
    std::optional<std::optional<QString>> telephone;
    std::optional<std::optional<QString>> email;
    std::optional<QString> statut;
};

struct FournisseursTable {
    static const DescriptionTable<FournisseursTableData, FournisseursTableCompanion>& description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
