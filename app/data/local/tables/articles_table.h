#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// An article of a shop (physical good, service or combination), as the cache keeps it.
// One field per column of articles_table, in column order.
struct ArticlesTableData {
    QString id;
    QString boutiqueId;
    QString type;
    QString ref;
    QString nom;
    QString categorieId;
    QString statut;
    std::optional<QString> codeBarre;
    std::optional<QString> description;
    std::optional<QString> photoUrl;
    double prixVenteHt{};
    bool tvaActive{};
    double tva{};
    std::optional<double> prixVenteTtc;
    std::optional<QString> tarifsJson;
    std::optional<QString> configStockJson;
    std::optional<QString> configAchatJson;
    std::optional<QString> configServiceJson;
    std::optional<QString> composantsJson;
    bool visibleExterne{};
    std::optional<QDateTime> modifTimestamp;

    friend bool operator==(const ArticlesTableData&, const ArticlesTableData&) = default;
};

// Insert/update set of articles_table: the columns that hold a value are written, the others are left as they
// are.
struct ArticlesTableCompanion {
    std::optional<QString> id;
    std::optional<QString> boutiqueId;
    std::optional<QString> type;
    std::optional<QString> ref;
    std::optional<QString> nom;
    std::optional<QString> categorieId;
    std::optional<QString> statut;
    std::optional<std::optional<QString>> codeBarre;
    std::optional<std::optional<QString>> description;
    std::optional<std::optional<QString>> photoUrl;
    std::optional<double> prixVenteHt;
    std::optional<bool> tvaActive;
    std::optional<double> tva;
    std::optional<std::optional<double>> prixVenteTtc;
    std::optional<std::optional<QString>> tarifsJson;
    std::optional<std::optional<QString>> configStockJson;
    std::optional<std::optional<QString>> configAchatJson;
    std::optional<std::optional<QString>> configServiceJson;
    std::optional<std::optional<QString>> composantsJson;
    std::optional<bool> visibleExterne;
    std::optional<std::optional<QDateTime>> modifTimestamp;
};

struct ArticlesTable {
    static const DescriptionTable<ArticlesTableData, ArticlesTableCompanion>& description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
