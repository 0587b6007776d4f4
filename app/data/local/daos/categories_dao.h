#pragma once

#include <vector>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/categories_table.h"
#include "platform/state/flux.h"

class TravailleurSqlite;

// The statements of categories_table, each answered by the cache's worker.
class CategoriesDao final
{
public:
    explicit CategoriesDao(TravailleurSqlite& travailleur);

    // The shop's rows (in SQLite's order), given again after every write to categories_table.
    Flux<QList<CategoriesTableData>> ecouterCategories(const QString& boutiqueId) const;
    // Inserts the row, or updates the given columns of the row with the same key.
    QCoro::Task<> upsertCategorie(const CategoriesTableCompanion& categorie) const;
    // The upserts of many rows, in one transaction: all or none.
    QCoro::Task<> upsertCategories(std::vector<CategoriesTableCompanion> categories) const;
    // The number of rows deleted (0 when there was none).
    QCoro::Task<int> supprimerCategorie(const QString& id) const;

private:
    TravailleurSqlite& m_travailleur;
};
