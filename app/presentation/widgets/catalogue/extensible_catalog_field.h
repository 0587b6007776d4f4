#pragma once

#include "app/presentation/widgets/catalogue/champ_catalogue.h"

class Conteneur;

// The settings of a search-or-add catalogue field.
struct ParametresChampCatalogue {
    QString libelle;
    QString boutiqueId;
    QString catalogue; // the local field: "unites" for the units, any other name for the categories
    QString auteurUid;
    QString placeholder;
    bool ajoutPermis = false;
};

// The search-or-add field over the cached categories or units of a shop (works offline); additions go
// through CatalogRepository.ajouterElement.
class ExtensibleCatalogField final : public ChampCatalogue
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtensibleCatalogField)

public:
    ExtensibleCatalogField(Conteneur& conteneur,
                           const ParametresChampCatalogue& parametres,
                           QWidget* parent = nullptr);
};
