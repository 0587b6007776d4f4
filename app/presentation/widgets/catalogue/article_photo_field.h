/*
 * Specialises the stored-image field for one article through constructor arguments alone: it
 * declares no state or method of its own, so its behaviour is that of ChampImageStockage.
 */
#pragma once

#include "app/presentation/widgets/catalogue/champ_image_stockage.h"

// The article's main photo ("articlePhotoField"), in boutiques/{shop}/articles/{article}/photo.jpg.
class ArticlePhotoField final : public ChampImageStockage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArticlePhotoField)

public:
    ArticlePhotoField(Conteneur& conteneur,
                      const QString& boutiqueId,
                      const QString& articleId,
                      std::optional<QString> photoUrl,
                      QWidget* parent = nullptr);
};
