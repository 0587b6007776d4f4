/*
 * Passes reads, upserts and deletions of cached units to the shared table helpers, described by
 * UnitesTable.
 */
#include "app/data/local/daos/unites_dao.h"

#include "platform/sqlite/acces_table.h"

UnitesDao::UnitesDao(TravailleurSqlite& travailleur)
    : m_travailleur(travailleur)
{
}

// Watches one shop's units: the filter is on boutique_id, not on the unit's own id.
Flux<QList<UnitesTableData>> UnitesDao::ecouterUnites(const QString& boutiqueId) const
{
    return ecouterLignes(m_travailleur, UnitesTable::description(), QStringLiteral("boutique_id"),
                         boutiqueId);
}

QCoro::Task<> UnitesDao::upsertUnite(const UnitesTableCompanion& unite) const
{
    return upsertLigne(m_travailleur, UnitesTable::description(), unite);
}

// The list is moved into the helper, so this method does not copy the rows.
QCoro::Task<> UnitesDao::upsertUnites(std::vector<UnitesTableCompanion> unites) const
{
    return upsertLignes(m_travailleur, UnitesTable::description(), std::move(unites));
}

QCoro::Task<int> UnitesDao::supprimerUnite(const QString& id) const
{
    return supprimerLigne(m_travailleur, UnitesTable::description().nom, QStringLiteral("id"), id);
}
