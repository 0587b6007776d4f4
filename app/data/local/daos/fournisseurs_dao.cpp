/*
 * Keeps the cached suppliers within reach of the app: each method forwards to one shared table
 * helper, with FournisseursTable's description in place of hand-written SQL.
 */
#include "app/data/local/daos/fournisseurs_dao.h"

#include "platform/sqlite/acces_table.h"

// Holds the worker by reference, so it must outlive this object.
FournisseursDao::FournisseursDao(TravailleurSqlite& travailleur)
    : m_travailleur(travailleur)
{
}

Flux<QList<FournisseursTableData>> FournisseursDao::ecouterFournisseurs(const QString& boutiqueId) const
{
    return ecouterLignes(m_travailleur, FournisseursTable::description(), QStringLiteral("boutique_id"),
                         boutiqueId);
}

QCoro::Task<> FournisseursDao::upsertFournisseur(const FournisseursTableCompanion& fournisseur) const
{
    return upsertLigne(m_travailleur, FournisseursTable::description(), fournisseur);
}

QCoro::Task<> FournisseursDao::upsertFournisseurs(std::vector<FournisseursTableCompanion> fournisseurs) const
{
    return upsertLignes(m_travailleur, FournisseursTable::description(), std::move(fournisseurs));
}

// The column name given here must be the one that holds the supplier's id, as the value is
// compared with nothing else.
QCoro::Task<int> FournisseursDao::supprimerFournisseur(const QString& id) const
{
    return supprimerLigne(m_travailleur, FournisseursTable::description().nom, QStringLiteral("id"), id);
}
