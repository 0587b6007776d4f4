/*
 * Serves the cached categories by passing ArticlesDao-like calls to the shared table helpers, with
 * CategoriesTable's description telling them which table and columns to use.
 */
#include "app/data/local/daos/categories_dao.h"

#include "platform/sqlite/acces_table.h"

// The worker is borrowed, not owned: it must live longer than this object.
CategoriesDao::CategoriesDao(TravailleurSqlite& travailleur)
    : m_travailleur(travailleur)
{
}

Flux<QList<CategoriesTableData>> CategoriesDao::ecouterCategories(const QString& boutiqueId) const
{
    return ecouterLignes(m_travailleur, CategoriesTable::description(), QStringLiteral("boutique_id"),
                         boutiqueId);
}

QCoro::Task<> CategoriesDao::upsertCategorie(const CategoriesTableCompanion& categorie) const
{
    return upsertLigne(m_travailleur, CategoriesTable::description(), categorie);
}

QCoro::Task<> CategoriesDao::upsertCategories(std::vector<CategoriesTableCompanion> categories) const
{
    return upsertLignes(m_travailleur, CategoriesTable::description(), std::move(categories));
}

// Deletes by id alone, without a check on the shop; the helper needs just the table's name and the
// key column.
QCoro::Task<int> CategoriesDao::supprimerCategorie(const QString& id) const
{
    return supprimerLigne(m_travailleur, CategoriesTable::description().nom, QStringLiteral("id"), id);
}
