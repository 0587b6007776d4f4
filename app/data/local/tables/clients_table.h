#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// A client of a shop, as the cache keeps it.
// One field per column of clients_table, in column order.
struct ClientsTableData {
    QString id;
    QString boutiqueId;
    QString nom;
    std::optional<QString> prenom;
    std::optional<QString> email;
    std::optional<QString> telephone;
    QString statut;
    bool estClientDivers{};
    double pointsFidelite{};

    friend bool operator==(const ClientsTableData&, const ClientsTableData&) = default;
};

// Insert/update set of clients_table: the columns that hold a value are written, the others are left as they
// are.
struct ClientsTableCompanion {
    std::optional<QString> id;
    std::optional<QString> boutiqueId;
    std::optional<QString> nom;
    std::optional<std::optional<QString>> prenom;
    std::optional<std::optional<QString>> email;
    std::optional<std::optional<QString>> telephone;
    std::optional<QString> statut;
    std::optional<bool> estClientDivers;
    std::optional<double> pointsFidelite;
};

struct ClientsTable {
    static const DescriptionTable<ClientsTableData, ClientsTableCompanion>& description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
