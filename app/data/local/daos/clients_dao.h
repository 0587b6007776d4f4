#pragma once

#include <vector>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/clients_table.h"
#include "platform/state/flux.h"

class TravailleurSqlite;

// The statements of clients_table, each answered by the cache's worker.
class ClientsDao final
{
public:
    explicit ClientsDao(TravailleurSqlite& travailleur);

    // The shop's rows (in SQLite's order), given again after every write to clients_table.
    Flux<QList<ClientsTableData>> ecouterClients(const QString& boutiqueId) const;
    // Inserts the row, or updates the given columns of the row with the same key.
    QCoro::Task<> upsertClient(const ClientsTableCompanion& client) const;
    // The upserts of many rows, in one transaction: all or none.
    QCoro::Task<> upsertClients(std::vector<ClientsTableCompanion> clients) const;
    // The number of rows deleted (0 when there was none).
    QCoro::Task<int> supprimerClient(const QString& id) const;

private:
    TravailleurSqlite& m_travailleur;
};
