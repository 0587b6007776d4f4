/*
 * Turns a shop id into a live stream of article lists, leaving listening and document-by-document
 * conversion to the shared collection helper.
 */
#include "app/data/repositories/article_repository.h"

#include "app/data/repositories/ecoute_collection.h"

ArticleRepository::ArticleRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppArticle>> ArticleRepository::ecouterArticles(const QString& boutiqueId) const
{
    return ecouterCollectionLisible<AppArticle>(
        m_documents, QStringLiteral("boutiques/%1/articles").arg(boutiqueId), &AppArticle::depuisFirestore);
}
