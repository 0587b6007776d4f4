#pragma once

#include <QCoroTask>
#include <QString>

#include "app/data/local/tables/rdv_table.h"

class TravailleurSqlite;

// The statements of rdv_table, each answered by the cache's worker.
class RdvDao final
{
public:
    explicit RdvDao(TravailleurSqlite& travailleur);

    // Inserts the row, or updates the given columns of the row with the same key.
    QCoro::Task<> upsertRdv(const RdvTableCompanion& rdv) const;

private:
    TravailleurSqlite& m_travailleur;
};
