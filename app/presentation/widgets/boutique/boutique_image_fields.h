#pragma once

#include "app/presentation/widgets/catalogue/champ_image_stockage.h"

// The shop's logo ("boutiqueLogoField"), boutiques/{shop}/logo.jpg, shown filling its box.
class BoutiqueLogoField final : public ChampImageStockage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoutiqueLogoField)

public:
    BoutiqueLogoField(Conteneur& conteneur,
                      const QString& boutiqueId,
                      std::optional<QString> logoUrl,
                      QWidget* parent = nullptr);
};

// The shop's stamp ("boutiqueCachetField"), boutiques/{shop}/cachet.jpg, shown whole; its buttons read
// "Remplacer" and "Retirer" once a stamp is set.
class BoutiqueCachetField final : public ChampImageStockage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoutiqueCachetField)

public:
    BoutiqueCachetField(Conteneur& conteneur,
                        const QString& boutiqueId,
                        std::optional<QString> cachetUrl,
                        QWidget* parent = nullptr);
};
