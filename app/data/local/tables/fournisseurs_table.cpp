/*
 * Maps the suppliers table to its row and companion structs and gives the SQL that creates it. The
 * column names appear in both methods and have to stay identical.
 */
#include "app/data/local/tables/fournisseurs_table.h"

#include "platform/sqlite/colonnes_table.h"

const DescriptionTable<FournisseursTableData, FournisseursTableCompanion>& FournisseursTable::description()
{
    // The contact, telephone and email columns accept NULL and so are not marked Requise; the
    // other columns are NOT NULL with no default, so a new row needs a value for each.
    static const auto d = decrireTable<FournisseursTableData, FournisseursTableCompanion>(
        QStringLiteral("fournisseurs_table"), QStringLiteral("id"),
        colonne("id", &FournisseursTableData::id, &FournisseursTableCompanion::id, Requise),
        colonne("boutique_id", &FournisseursTableData::boutiqueId, &FournisseursTableCompanion::boutiqueId,
                Requise),
        colonne("raison_sociale", &FournisseursTableData::raisonSociale,
                &FournisseursTableCompanion::raisonSociale, Requise),
        colonne("contact", &FournisseursTableData::contact, &FournisseursTableCompanion::contact),
        colonne("telephone", &FournisseursTableData::telephone, &FournisseursTableCompanion::telephone),
        colonne("email", &FournisseursTableData::email, &FournisseursTableCompanion::email),
        colonne("statut", &FournisseursTableData::statut, &FournisseursTableCompanion::statut, Requise));
    return d;
}

QString FournisseursTable::creation()
{
    // Running this again on a database that has the table changes nothing, so an altered column
    // definition does not apply to existing tables.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"fournisseurs_table\" ("
                          "\"id\" TEXT NOT NULL, "
                          "\"boutique_id\" TEXT NOT NULL, "
                          "\"raison_sociale\" TEXT NOT NULL, "
                          "\"contact\" TEXT, "
                          "\"telephone\" TEXT, "
                          "\"email\" TEXT, "
                          "\"statut\" TEXT NOT NULL, "
                          "PRIMARY KEY (\"id\")"
                          ");");
}
