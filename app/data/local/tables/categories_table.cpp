/*
 * Describes the categories table for the mapping between rows and C++ structs, and gives the SQL
 * that creates it. Column names must match in both places.
 */
#include "app/data/local/tables/categories_table.h"

#include "platform/sqlite/colonnes_table.h"

const DescriptionTable<CategoriesTableData, CategoriesTableCompanion>& CategoriesTable::description()
{
    // No column has a default or accepts NULL, so all are marked Requise.
    static const auto d = decrireTable<CategoriesTableData, CategoriesTableCompanion>(
        QStringLiteral("categories_table"), QStringLiteral("id"),
        colonne("id", &CategoriesTableData::id, &CategoriesTableCompanion::id, Requise),
        colonne("boutique_id", &CategoriesTableData::boutiqueId, &CategoriesTableCompanion::boutiqueId,
                Requise),
        colonne("nom", &CategoriesTableData::nom, &CategoriesTableCompanion::nom, Requise));
    return d;
}

QString CategoriesTable::creation()
{
    // The key is id alone, so two shops cannot hold rows with the same id.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"categories_table\" ("
                          "\"id\" TEXT NOT NULL, "
                          "\"boutique_id\" TEXT NOT NULL, "
                          "\"nom\" TEXT NOT NULL, "
                          "PRIMARY KEY (\"id\")"
                          ");");
}
