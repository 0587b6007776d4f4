/*
 * Defines two image fields that add no behaviour of their own: each hands its settings to
 * ChampImageStockage and then sets its object name.
 */
#include "app/presentation/widgets/boutique/boutique_image_fields.h"

// The settings are positional, so their order must match the base's. The path takes the shop's id
// in place of %1: "b1" gives boutiques/b1/logo.jpg.
BoutiqueLogoField::BoutiqueLogoField(Conteneur& conteneur,
                                     const QString& boutiqueId,
                                     std::optional<QString> logoUrl,
                                     QWidget* parent)
    : ChampImageStockage(conteneur,
                         {QStringLiteral("Logo de la boutique"),
                          QStringLiteral("boutiques/%1/logo.jpg").arg(boutiqueId), true,
                          QStringLiteral("Galerie"), QStringLiteral("Supprimer"), QStringLiteral("du logo")},
                         std::move(logoUrl),
                         parent)
{
    setObjectName(QStringLiteral("boutiqueLogoField"));
}

// Besides the texts and the path, the boolean differs from the logo's: false here, where the stamp
// is shown whole.
BoutiqueCachetField::BoutiqueCachetField(Conteneur& conteneur,
                                         const QString& boutiqueId,
                                         std::optional<QString> cachetUrl,
                                         QWidget* parent)
    : ChampImageStockage(
          conteneur,
          {QStringLiteral("Cachet de la boutique"), QStringLiteral("boutiques/%1/cachet.jpg").arg(boutiqueId),
           false, QStringLiteral("Remplacer"), QStringLiteral("Retirer"), QStringLiteral("du cachet")},
          std::move(cachetUrl),
          parent)
{
    setObjectName(QStringLiteral("boutiqueCachetField"));
}
