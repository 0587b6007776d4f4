/*
 * Streams the shop's client rows straight from the local database; neither the backend nor the
 * writer takes part in that reading.
 */
#include "app/data/repositories/client_repository.h"

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "platform/cloud/base_documents.h"

// The backend is held by reference and must outlive the repository; the writer and database are
// shared.
ClientRepository::ClientRepository(BaseDocuments& documents,
                                   std::shared_ptr<OfflineAwareWriteService> ecriture,
                                   std::shared_ptr<AppDatabase> database)
    : m_documents(documents)
    , m_ecriture(std::move(ecriture))
    , m_database(std::move(database))
{
}

Flux<QList<ClientsTableData>> ClientRepository::ecouterClientsAdaptatif(const QString& boutiqueId) const
{
    return m_database->clientsDao().ecouterClients(boutiqueId);
}
