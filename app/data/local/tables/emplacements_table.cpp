/*
 * Links the stock locations table to its C++ structs through description() and creates it through
 * the SQL of creation(). The member pointers carry the mapping, so a column name can differ from
 * its member, as location_num and locationNum do, but it must be the same in both methods.
 */
#include "app/data/local/tables/emplacements_table.h"

#include "platform/sqlite/colonnes_table.h"

const DescriptionTable<EmplacementsTableData, EmplacementsTableCompanion>& EmplacementsTable::description()
{
    // Site, warehouse and location_num are required, while bay, row, tier, bin and code may be
    // NULL, so a location can be recorded without the finer levels. The est_defaut column is left
    // unmarked because its DEFAULT 0 covers an insert that omits it.
    static const auto d = decrireTable<EmplacementsTableData, EmplacementsTableCompanion>(
        QStringLiteral("emplacements_table"), QStringLiteral("id"),
        colonne("id", &EmplacementsTableData::id, &EmplacementsTableCompanion::id, Requise),
        colonne("boutique_id", &EmplacementsTableData::boutiqueId, &EmplacementsTableCompanion::boutiqueId,
                Requise),
        colonne("site", &EmplacementsTableData::site, &EmplacementsTableCompanion::site, Requise),
        colonne("warehouse", &EmplacementsTableData::warehouse, &EmplacementsTableCompanion::warehouse,
                Requise),
        colonne("bay", &EmplacementsTableData::bay, &EmplacementsTableCompanion::bay),
        colonne("row", &EmplacementsTableData::row, &EmplacementsTableCompanion::row),
        colonne("tier", &EmplacementsTableData::tier, &EmplacementsTableCompanion::tier),
        colonne("bin", &EmplacementsTableData::bin, &EmplacementsTableCompanion::bin),
        colonne("location_num", &EmplacementsTableData::locationNum, &EmplacementsTableCompanion::locationNum,
                Requise),
        colonne("code", &EmplacementsTableData::code, &EmplacementsTableCompanion::code),
        colonne("est_defaut", &EmplacementsTableData::estDefaut, &EmplacementsTableCompanion::estDefaut),
        colonne("statut", &EmplacementsTableData::statut, &EmplacementsTableCompanion::statut, Requise));
    return d;
}

QString EmplacementsTable::creation()
{
    // The double quotes make each name an identifier, which matters for row, a word SQLite also
    // knows as a keyword. As TEXT, location_num keeps leading zeros: "007" does not become 7. The
    // CHECK limits est_defaut to 0 or 1 within a row and says nothing about how many rows of a
    // shop hold 1.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"emplacements_table\" ("
                          "\"id\" TEXT NOT NULL, "
                          "\"boutique_id\" TEXT NOT NULL, "
                          "\"site\" TEXT NOT NULL, "
                          "\"warehouse\" TEXT NOT NULL, "
                          "\"bay\" TEXT, "
                          "\"row\" TEXT, "
                          "\"tier\" TEXT, "
                          "\"bin\" TEXT, "
                          "\"location_num\" TEXT NOT NULL, "
                          "\"code\" TEXT, "
                          "\"est_defaut\" INTEGER NOT NULL DEFAULT 0 CHECK (\"est_defaut\" IN (0, 1)), "
                          "\"statut\" TEXT NOT NULL, "
                          "PRIMARY KEY (\"id\")"
                          ");");
}
