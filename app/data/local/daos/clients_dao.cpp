/*
 * Reads, writes and deletes cached clients through the shared table helpers, which get the table
 * and its columns from ClientsTable's description.
 */
#include "app/data/local/daos/clients_dao.h"

#include "platform/sqlite/acces_table.h"

ClientsDao::ClientsDao(TravailleurSqlite& travailleur)
    : m_travailleur(travailleur)
{
}

// The boutique_id filter keeps the rows of other shops out of the list.
Flux<QList<ClientsTableData>> ClientsDao::ecouterClients(const QString& boutiqueId) const
{
    return ecouterLignes(m_travailleur, ClientsTable::description(), QStringLiteral("boutique_id"),
                         boutiqueId);
}

QCoro::Task<> ClientsDao::upsertClient(const ClientsTableCompanion& client) const
{
    return upsertLigne(m_travailleur, ClientsTable::description(), client);
}

QCoro::Task<> ClientsDao::upsertClients(std::vector<ClientsTableCompanion> clients) const
{
    return upsertLignes(m_travailleur, ClientsTable::description(), std::move(clients));
}

// The id alone picks the row, so the caller must already know that it is the right shop's.
QCoro::Task<int> ClientsDao::supprimerClient(const QString& id) const
{
    return supprimerLigne(m_travailleur, ClientsTable::description().nom, QStringLiteral("id"), id);
}
