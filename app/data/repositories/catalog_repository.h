#pragma once

#include <QList>
#include <QString>

#include "app/data/models/app_catalog_item.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The shop's catalogues of article categories ("categories") and units ("unites") as read from the
// backend.
class CatalogRepository final
{
public:
    explicit CatalogRepository(BaseDocuments& documents);

    // boutiques/{boutiqueId}/{catalogue}, one list of entries per snapshot; an unreadable document is
    // logged and left out.
    Flux<QList<AppCatalogItem>> ecouterCatalogue(const QString& boutiqueId, const QString& catalogue) const;

private:
    BaseDocuments& m_documents;
};
