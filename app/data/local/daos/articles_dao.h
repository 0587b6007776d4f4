#pragma once

#include <vector>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "platform/state/flux.h"

class TravailleurSqlite;

// The statements of articles_table, each answered by the cache's worker.
class ArticlesDao final
{
public:
    explicit ArticlesDao(TravailleurSqlite& travailleur);

    // The shop's rows (in SQLite's order), given again after every write to articles_table.
    Flux<QList<ArticlesTableData>> ecouterArticles(const QString& boutiqueId) const;
    // Inserts the row, or updates the given columns of the row with the same key.
    QCoro::Task<> upsertArticle(const ArticlesTableCompanion& article) const;
    // The upserts of many rows, in one transaction: all or none.
    QCoro::Task<> upsertArticles(std::vector<ArticlesTableCompanion> articles) const;
    // The number of rows deleted (0 when there was none).
    QCoro::Task<int> supprimerArticle(const QString& id) const;

private:
    TravailleurSqlite& m_travailleur;
};
