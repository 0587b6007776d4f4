#pragma once

#include <QList>

#include "app/domain/entities/app_pays.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The country referential pays/{code}. The database must outlive it.
class PaysRepository final
{
public:
    explicit PaysRepository(BaseDocuments& documents);

    // The whole collection sorted by name, a new list at every change; a document whose fields have
    // the wrong types makes the stream fail.
    Flux<QList<AppPays>> ecouterPays() const;

private:
    BaseDocuments& m_documents;
};
