/*
 * Streams one of a shop's catalogues, the caller's catalogue name being used as the last segment
 * of the collection path, so one method serves all of them.
 */
#include "app/data/repositories/catalog_repository.h"

#include "app/data/repositories/ecoute_collection.h"

CatalogRepository::CatalogRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppCatalogItem>> CatalogRepository::ecouterCatalogue(const QString& boutiqueId,
                                                                const QString& catalogue) const
{
    return ecouterCollectionLisible<AppCatalogItem>(
        m_documents, QStringLiteral("boutiques/%1/%2").arg(boutiqueId, catalogue),
        &AppCatalogItem::depuisFirestore);
}
