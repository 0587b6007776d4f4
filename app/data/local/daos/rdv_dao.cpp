/*
 * Writes appointments to rdv_table through the shared upsert helper; it reads and deletes nothing.
 */
#include "app/data/local/daos/rdv_dao.h"

#include "platform/sqlite/acces_table.h"

RdvDao::RdvDao(TravailleurSqlite& travailleur)
    : m_travailleur(travailleur)
{
}

QCoro::Task<> RdvDao::upsertRdv(const RdvTableCompanion& rdv) const
{
    return upsertLigne(m_travailleur, RdvTable::description(), rdv);
}
