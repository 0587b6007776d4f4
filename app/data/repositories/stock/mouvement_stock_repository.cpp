/*
 * Turns a shop id and an article id into a live, filtered query on the shop's movements, and
 * publishes the repository through a provider built on firestoreProvider.
 */
#include "app/data/repositories/stock/mouvement_stock_repository.h"

#include "app/data/repositories/ecoute_collection.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/base_documents.h"

MouvementStockRepository::MouvementStockRepository(BaseDocuments& base)
    : m_base(base)
{
}

Flux<QList<AppMouvementStock>>
MouvementStockRepository::ecouterMouvementsArticle(const QString& articleId, const QString& boutiqueId) const
{
    const QString chemin = QStringLiteral("boutiques/%1/mouvements_stock").arg(boutiqueId);
    // The article filter is part of the query, so movements of other articles are not results to
    // be converted and dropped here.
    const RequeteCloud requete =
        RequeteCloud(m_base.collection(chemin))
            .filtrer(QStringLiteral("article_id"), OperateurFiltre::Egal, Valeur(articleId));
    return ecouterRequeteLisible<AppMouvementStock>(m_base, requete, chemin,
                                                    &AppMouvementStock::depuisFirestore);
}

const Provider<std::shared_ptr<MouvementStockRepository>> mouvementStockRepositoryProvider =
    provider(QStringLiteral("mouvementStockRepositoryProvider"), [](Ref& ref) {
        // The repository holds a reference to the watched database object, which it does not own.
        return std::make_shared<MouvementStockRepository>(*ref.watch(firestoreProvider));
    });
