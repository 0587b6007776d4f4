/*
 * Builds a catalogue entry from the document id and its nom, ignoring other stored keys.
 */
#include "app/data/models/catalogue/app_catalog_item.h"

#include "app/domain/entities/lecture_champs.h"

AppCatalogItem AppCatalogItem::depuisFirestore(const QString& id, const Carte& donnees)
{
    return AppCatalogItem{id, lireTexte(donnees, QStringLiteral("nom"), {}, QStringLiteral("Catalogue"))};
}
