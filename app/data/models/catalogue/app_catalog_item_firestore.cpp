/*
 * Pairs a document id with its nom, the one field read from the map.
 */
#include "app/data/models/catalogue/app_catalog_item_firestore.h"

#include "app/domain/entities/lecture_champs.h"

AppCatalogItemFirestore AppCatalogItemFirestore::depuisFirestore(const QString& id, const Carte& donnees)
{
    return {id, lireTexte(donnees, QStringLiteral("nom"), {}, QStringLiteral("Catalogue"))};
}
