/*
 * Hands ChampImageStockage the labels of an article's main photo and its storage path, built from
 * the shop and article identifiers (S1 and A7 give boutiques/S1/articles/A7/photo.jpg); the
 * constructor itself adds only the object name.
 */
#include "app/presentation/widgets/catalogue/article_photo_field.h"

ArticlePhotoField::ArticlePhotoField(Conteneur& conteneur,
                                     const QString& boutiqueId,
                                     const QString& articleId,
                                     std::optional<QString> photoUrl,
                                     QWidget* parent)
    : ChampImageStockage(conteneur,
                         {QStringLiteral("Photo principale"),
                          QStringLiteral("boutiques/%1/articles/%2/photo.jpg").arg(boutiqueId, articleId),
                          true, QStringLiteral("Galerie"), QStringLiteral("Supprimer"),
                          QStringLiteral("de la photo")},
                         std::move(photoUrl),
                         parent)
{
    setObjectName(QStringLiteral("articlePhotoField"));
}
