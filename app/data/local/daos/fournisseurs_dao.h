#pragma once

#include <vector>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/fournisseurs_table.h"
#include "platform/state/flux.h"

class TravailleurSqlite;

// The statements of fournisseurs_table, each answered by the cache's worker.
class FournisseursDao final
{
public:
    explicit FournisseursDao(TravailleurSqlite& travailleur);

    // The shop's rows (in SQLite's order), given again after every write to fournisseurs_table.
    Flux<QList<FournisseursTableData>> ecouterFournisseurs(const QString& boutiqueId) const;
    // Inserts the row, or updates the given columns of the row with the same key.
    QCoro::Task<> upsertFournisseur(const FournisseursTableCompanion& fournisseur) const;
    // The upserts of many rows, in one transaction: all or none.
    QCoro::Task<> upsertFournisseurs(std::vector<FournisseursTableCompanion> fournisseurs) const;
    // The number of rows deleted (0 when there was none).
    QCoro::Task<int> supprimerFournisseur(const QString& id) const;

private:
    TravailleurSqlite& m_travailleur;
};
