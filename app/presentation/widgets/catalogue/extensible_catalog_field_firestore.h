#pragma once

#include "app/presentation/widgets/catalogue/champ_catalogue.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field.h"

class Conteneur;

// The search-or-add field over any per-shop collection of the backend (parametres.catalogue), read live;
// an addition is a document {nom, appareil_id, auteur_id, modif_timestamp (server time)} added through
// the client kit.
class ExtensibleCatalogFieldFirestore final : public ChampCatalogue
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtensibleCatalogFieldFirestore)

public:
    ExtensibleCatalogFieldFirestore(Conteneur& conteneur,
                                    const ParametresChampCatalogue& parametres,
                                    QWidget* parent = nullptr);
};
