#pragma once

#include <vector>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/unites_table.h"
#include "platform/state/flux.h"

class TravailleurSqlite;

// The statements of unites_table, each answered by the cache's worker.
class UnitesDao final
{
public:
    explicit UnitesDao(TravailleurSqlite& travailleur);

    // The shop's rows (in SQLite's order), given again after every write to unites_table.
    Flux<QList<UnitesTableData>> ecouterUnites(const QString& boutiqueId) const;
    // Inserts the row, or updates the given columns of the row with the same key.
    QCoro::Task<> upsertUnite(const UnitesTableCompanion& unite) const;
    // The upserts of many rows, in one transaction: all or none.
    QCoro::Task<> upsertUnites(std::vector<UnitesTableCompanion> unites) const;
    // The number of rows deleted (0 when there was none).
    QCoro::Task<int> supprimerUnite(const QString& id) const;

private:
    TravailleurSqlite& m_travailleur;
};
