/*
 * Serves cached stock levels through the shared table helpers, keyed by article_id where the other
 * tables use id.
 */
#include "app/data/local/daos/stocks_dao.h"

#include "platform/sqlite/acces_table.h"

StocksDao::StocksDao(TravailleurSqlite& travailleur)
    : m_travailleur(travailleur)
{
}

// Uses the single-row helper, so the result is an optional rather than a list.
Flux<std::optional<StocksTableData>> StocksDao::ecouterStockArticle(const QString& articleId) const
{
    return ecouterLigne(m_travailleur, StocksTable::description(), QStringLiteral("article_id"), articleId);
}

QCoro::Task<> StocksDao::upsertStock(const StocksTableCompanion& stock) const
{
    return upsertLigne(m_travailleur, StocksTable::description(), stock);
}

QCoro::Task<> StocksDao::upsertStocks(std::vector<StocksTableCompanion> stocks) const
{
    return upsertLignes(m_travailleur, StocksTable::description(), std::move(stocks));
}

// Expects the article's id; the key column must match the one ecouterStockArticle reads by.
QCoro::Task<int> StocksDao::supprimerStock(const QString& articleId) const
{
    return supprimerLigne(m_travailleur, StocksTable::description().nom, QStringLiteral("article_id"),
                          articleId);
}
