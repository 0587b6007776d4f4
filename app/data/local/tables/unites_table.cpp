/*
 * Maps the three columns of unites_table to its structs and gives the matching CREATE TABLE; the
 * two column lists have to change together.
 */
#include "app/data/local/tables/unites_table.h"

#include "platform/sqlite/colonnes_table.h"

const DescriptionTable<UnitesTableData, UnitesTableCompanion>& UnitesTable::description()
{
    // Each column is Requise because none has a DEFAULT or accepts NULL: an insert has to supply
    // all three.
    static const auto d = decrireTable<UnitesTableData, UnitesTableCompanion>(
        QStringLiteral("unites_table"), QStringLiteral("id"),
        colonne("id", &UnitesTableData::id, &UnitesTableCompanion::id, Requise),
        colonne("boutique_id", &UnitesTableData::boutiqueId, &UnitesTableCompanion::boutiqueId, Requise),
        colonne("nom", &UnitesTableData::nom, &UnitesTableCompanion::nom, Requise));
    return d;
}

QString UnitesTable::creation()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"unites_table\" ("
                          "\"id\" TEXT NOT NULL, "
                          "\"boutique_id\" TEXT NOT NULL, "
                          "\"nom\" TEXT NOT NULL, "
                          "PRIMARY KEY (\"id\")"
                          ");");
}
