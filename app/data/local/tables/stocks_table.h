#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/sqlite/description_table.h"

// The stock of one article (its key is the article's id), as the cache keeps it.
// One field per column of stocks_table, in column order.
struct StocksTableData {
    QString articleId;
    QString boutiqueId;
    double qteTotale{};
    double qteDisponible{};
    double qteReservee{};
    double qteTransit{};
    bool alerteActive{};
    std::optional<QString> parEmplacementJson;
    std::optional<QString> lotsJson;
    std::optional<QDateTime> derniereEntree;
    std::optional<QDateTime> derniereSortie;

    friend bool operator==(const StocksTableData&, const StocksTableData&) = default;
};

// Insert/update set of stocks_table: the columns that hold a value are written, the others are left as they
// are.
struct StocksTableCompanion {
    std::optional<QString> articleId;
    std::optional<QString> boutiqueId;
    std::optional<double> qteTotale;
    std::optional<double> qteDisponible;
    std::optional<double> qteReservee;
    std::optional<double> qteTransit;
    std::optional<bool> alerteActive;
    std::optional<std::optional<QString>> parEmplacementJson;
    std::optional<std::optional<QString>> lotsJson;
    std::optional<std::optional<QDateTime>> derniereEntree;
    std::optional<std::optional<QDateTime>> derniereSortie;
};

struct StocksTable {
    static const DescriptionTable<StocksTableData, StocksTableCompanion>& description();
    // CREATE TABLE of the current schema.
    static QString creation();
};
