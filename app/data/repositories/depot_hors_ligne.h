#pragma once

#include <memory>

class AppDatabase;
class BaseDocuments;
class Horloge;
class OfflineAwareWriteService;

// What a repository of a shop's records written offline first holds: the backend's documents, the
// offline-aware writer, the local database and the clock.
class DepotHorsLigne
{
public:
    DepotHorsLigne(BaseDocuments& documents,
                   std::shared_ptr<OfflineAwareWriteService> ecriture,
                   std::shared_ptr<AppDatabase> database,
                   const Horloge& horloge);

protected:
    ~DepotHorsLigne();

    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    std::shared_ptr<AppDatabase> m_database;
    const Horloge& m_horloge;
};
