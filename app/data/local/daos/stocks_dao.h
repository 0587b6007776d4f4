#pragma once

#include <optional>
#include <vector>

#include <QCoroTask>
#include <QString>

#include "app/data/local/tables/stocks_table.h"
#include "platform/state/flux.h"

class TravailleurSqlite;

// The statements of stocks_table, each answered by the cache's worker.
class StocksDao final
{
public:
    explicit StocksDao(TravailleurSqlite& travailleur);

    // The row of the article (none without one), given again after every write to stocks_table.
    Flux<std::optional<StocksTableData>> ecouterStockArticle(const QString& articleId) const;
    // Inserts the row, or updates the given columns of the row with the same key.
    QCoro::Task<> upsertStock(const StocksTableCompanion& stock) const;
    // The upserts of many rows, in one transaction: all or none.
    QCoro::Task<> upsertStocks(std::vector<StocksTableCompanion> stocks) const;
    // The number of rows deleted (0 when there was none).
    QCoro::Task<int> supprimerStock(const QString& articleId) const;

private:
    TravailleurSqlite& m_travailleur;
};
