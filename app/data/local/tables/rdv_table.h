#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// An appointment created offline.
// One field per column of rdv_table, in column order.
struct RdvTableData {
    QString id;
    QString boutiqueId;
    QString serviceId;
    QString nomService;
    QString clientId;
    std::optional<QString> employeId;
    QDateTime dateHeure;
    double dureeMin{};
    QString statut;

    friend bool operator==(const RdvTableData&, const RdvTableData&) = default;
};

// Insert/update set of rdv_table: the columns that hold a value are written, the others are left as they are.
struct RdvTableCompanion {
    std::optional<QString> id;
    std::optional<QString> boutiqueId;
    std::optional<QString> serviceId;
    std::optional<QString> nomService;
    std::optional<QString> clientId;
    std::optional<std::optional<QString>> employeId;
    std::optional<QDateTime> dateHeure;
    std::optional<double> dureeMin;
    std::optional<QString> statut;
};

struct RdvTable {
    static const DescriptionTable<RdvTableData, RdvTableCompanion>& description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
