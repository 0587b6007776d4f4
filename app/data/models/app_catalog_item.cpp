/*
 * Builds a catalogue item from its document id and name, empty when missing.
 */
#include "app/data/models/app_catalog_item.h"

#include "app/data/models/lecture_champs.h"

AppCatalogItem AppCatalogItem::depuisFirestore(const QString& id, const Carte& donnees)
{
    return AppCatalogItem{id, lireTexte(donnees, QStringLiteral("nom"), {}, QStringLiteral("Catalogue"))};
}
