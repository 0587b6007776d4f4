/*
 * Ties the shared table helpers to the description of ArticlesTable: reading filters on
 * boutique_id, deletion goes by id, and no SQL is written here.
 */
#include "app/data/local/daos/articles_dao.h"

#include "platform/sqlite/acces_table.h"

// Keeps a reference only, so the worker must outlive this object.
ArticlesDao::ArticlesDao(TravailleurSqlite& travailleur)
    : m_travailleur(travailleur)
{
}

Flux<QList<ArticlesTableData>> ArticlesDao::ecouterArticles(const QString& boutiqueId) const
{
    return ecouterLignes(m_travailleur, ArticlesTable::description(), QStringLiteral("boutique_id"),
                         boutiqueId);
}

QCoro::Task<> ArticlesDao::upsertArticle(const ArticlesTableCompanion& article) const
{
    return upsertLigne(m_travailleur, ArticlesTable::description(), article);
}

// Takes the vector by value and moves it on, so a caller that moves its list in avoids a copy
// here.
QCoro::Task<> ArticlesDao::upsertArticles(std::vector<ArticlesTableCompanion> articles) const
{
    return upsertLignes(m_travailleur, ArticlesTable::description(), std::move(articles));
}

QCoro::Task<int> ArticlesDao::supprimerArticle(const QString& id) const
{
    return supprimerLigne(m_travailleur, ArticlesTable::description().nom, QStringLiteral("id"), id);
}
