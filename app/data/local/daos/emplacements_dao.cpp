/*
 * Gives access to the cached storage locations by handing the worker, EmplacementsTable's
 * description and a key column to the shared table helpers.
 */
#include "app/data/local/daos/emplacements_dao.h"

#include "platform/sqlite/acces_table.h"

EmplacementsDao::EmplacementsDao(TravailleurSqlite& travailleur)
    : m_travailleur(travailleur)
{
}

// Filters on boutique_id, whereas supprimerEmplacement matches on id.
Flux<QList<EmplacementsTableData>> EmplacementsDao::ecouterEmplacements(const QString& boutiqueId) const
{
    return ecouterLignes(m_travailleur, EmplacementsTable::description(), QStringLiteral("boutique_id"),
                         boutiqueId);
}

QCoro::Task<> EmplacementsDao::upsertEmplacement(const EmplacementsTableCompanion& emplacement) const
{
    return upsertLigne(m_travailleur, EmplacementsTable::description(), emplacement);
}

// The list is owned by this call and moved into the helper, so a caller may pass a temporary or
// move its own.
QCoro::Task<> EmplacementsDao::upsertEmplacements(std::vector<EmplacementsTableCompanion> emplacements) const
{
    return upsertLignes(m_travailleur, EmplacementsTable::description(), std::move(emplacements));
}

QCoro::Task<int> EmplacementsDao::supprimerEmplacement(const QString& id) const
{
    return supprimerLigne(m_travailleur, EmplacementsTable::description().nom, QStringLiteral("id"), id);
}
