#include "app/data/repositories/depot_hors_ligne.h"

#include "app/data/local/connexion/app_database.h"
#include "app/data/repositories/offline_aware_write_service.h"

DepotHorsLigne::DepotHorsLigne(BaseDocuments& documents,
                               std::shared_ptr<OfflineAwareWriteService> ecriture,
                               std::shared_ptr<AppDatabase> database,
                               const Horloge& horloge)
    : m_documents(documents)
    , m_ecriture(std::move(ecriture))
    , m_database(std::move(database))
    , m_horloge(horloge)
{
}

DepotHorsLigne::~DepotHorsLigne() = default;
