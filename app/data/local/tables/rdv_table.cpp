/*
 * Holds rdv_table in two parallel forms: a description that ties each column name to its row field
 * and its companion field, and the SQL that creates the table. Both list the same columns in the
 * same order, so a column that is added, renamed or dropped has to change in both, and in the two
 * structs.
 */
#include "app/data/local/tables/rdv_table.h"

#include "platform/sqlite/colonnes_table.h"

const DescriptionTable<RdvTableData, RdvTableCompanion>& RdvTable::description()
{
    // Built on the first call and then shared, so the returned reference stays valid. Requise
    // marks the columns that are NOT NULL without a DEFAULT; employe_id, duree_min and statut go
    // without it.
    static const auto d = decrireTable<RdvTableData, RdvTableCompanion>(
        QStringLiteral("rdv_table"), QStringLiteral("id"),
        colonne("id", &RdvTableData::id, &RdvTableCompanion::id, Requise),
        colonne("boutique_id", &RdvTableData::boutiqueId, &RdvTableCompanion::boutiqueId, Requise),
        colonne("service_id", &RdvTableData::serviceId, &RdvTableCompanion::serviceId, Requise),
        colonne("nom_service", &RdvTableData::nomService, &RdvTableCompanion::nomService, Requise),
        colonne("client_id", &RdvTableData::clientId, &RdvTableCompanion::clientId, Requise),
        colonne("employe_id", &RdvTableData::employeId, &RdvTableCompanion::employeId),
        colonne("date_heure", &RdvTableData::dateHeure, &RdvTableCompanion::dateHeure, Requise),
        colonne("duree_min", &RdvTableData::dureeMin, &RdvTableCompanion::dureeMin),
        colonne("statut", &RdvTableData::statut, &RdvTableCompanion::statut));
    return d;
}

QString RdvTable::creation()
{
    // IF NOT EXISTS leaves a table that is already there untouched, so a column changed here does
    // not reach it. An insert without duree_min and statut stores 30.0 and 'planifie'.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"rdv_table\" ("
                          "\"id\" TEXT NOT NULL, "
                          "\"boutique_id\" TEXT NOT NULL, "
                          "\"service_id\" TEXT NOT NULL, "
                          "\"nom_service\" TEXT NOT NULL, "
                          "\"client_id\" TEXT NOT NULL, "
                          "\"employe_id\" TEXT, "
                          "\"date_heure\" INTEGER NOT NULL, "
                          "\"duree_min\" REAL NOT NULL DEFAULT 30.0, "
                          "\"statut\" TEXT NOT NULL DEFAULT 'planifie', "
                          "PRIMARY KEY (\"id\")"
                          ");");
}
