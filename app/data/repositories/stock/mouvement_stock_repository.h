#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "app/data/models/stock/app_mouvement_stock.h"
#include "platform/state/conteneur.h"

class BaseDocuments;

// Reads the stock movements the backend journals (boutiques/{id}/mouvements_stock); it writes none.
class MouvementStockRepository final
{
public:
    explicit MouvementStockRepository(BaseDocuments& base);

    // Live: the article's movements, without order or limit; a document that is not a movement is
    // logged and left out.
    Flux<QList<AppMouvementStock>> ecouterMouvementsArticle(const QString& articleId,
                                                            const QString& boutiqueId) const;

private:
    BaseDocuments& m_base;
};

extern const Provider<std::shared_ptr<MouvementStockRepository>> mouvementStockRepositoryProvider;
