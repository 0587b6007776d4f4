#pragma once

#include <vector>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/emplacements_table.h"
#include "platform/state/flux.h"

class TravailleurSqlite;

// The statements of emplacements_table, each answered by the cache's worker.
class EmplacementsDao final
{
public:
    explicit EmplacementsDao(TravailleurSqlite& travailleur);

    // The shop's rows (in SQLite's order), given again after every write to emplacements_table.
    Flux<QList<EmplacementsTableData>> ecouterEmplacements(const QString& boutiqueId) const;
    // Inserts the row, or updates the given columns of the row with the same key.
    QCoro::Task<> upsertEmplacement(const EmplacementsTableCompanion& emplacement) const;
    // The upserts of many rows, in one transaction: all or none.
    QCoro::Task<> upsertEmplacements(std::vector<EmplacementsTableCompanion> emplacements) const;
    // The number of rows deleted (0 when there was none).
    QCoro::Task<int> supprimerEmplacement(const QString& id) const;

private:
    TravailleurSqlite& m_travailleur;
};
