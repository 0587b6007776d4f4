#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "app/data/local/tables/clients_table.h"
#include "platform/state/flux.h"

class AppDatabase;
class BaseDocuments;
class OfflineAwareWriteService;

// The shop's client files of boutiques/{boutiqueId}/clients. Every operation takes the shop id.
// Stateless.
class ClientRepository final
{
public:
    ClientRepository(BaseDocuments& documents,
                     std::shared_ptr<OfflineAwareWriteService> ecriture,
                     std::shared_ptr<AppDatabase> database);

    // The shop's cached rows, given again at every change of the client cache; works offline.
    Flux<QList<ClientsTableData>> ecouterClientsAdaptatif(const QString& boutiqueId) const;

private:
    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    std::shared_ptr<AppDatabase> m_database;
};
