#pragma once

#include <QList>
#include <QString>

#include "app/data/models/app_article.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The shop's articles as read from the backend.
class ArticleRepository final
{
public:
    explicit ArticleRepository(BaseDocuments& documents);

    // boutiques/{boutiqueId}/articles, one list of records per snapshot; a document that is not an
    // article (a field of another type) is logged and left out.
    Flux<QList<AppArticle>> ecouterArticles(const QString& boutiqueId) const;

private:
    BaseDocuments& m_documents;
};
