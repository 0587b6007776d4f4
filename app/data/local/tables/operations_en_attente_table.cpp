/*
 * Maps the table of pending operations to its C++ structs and gives its creation SQL. Unlike a
 * table keyed by a text id, this one lets SQLite number the rows, so an operation can be inserted
 * without an id and receives one from the database.
 */
#include "app/data/local/tables/operations_en_attente_table.h"

#include "platform/sqlite/colonnes_table.h"

const DescriptionTable<OperationsEnAttenteTableData, OperationsEnAttenteTableCompanion>&
OperationsEnAttenteTable::description()
{
    // The id is not marked Requise because SQLite assigns it, nor is statut, which has a default.
    // Both message_erreur and utilisateur_uid may be NULL.
    static const auto d = decrireTable<OperationsEnAttenteTableData, OperationsEnAttenteTableCompanion>(
        QStringLiteral("operations_en_attente_table"), QStringLiteral("id"),
        colonne("id", &OperationsEnAttenteTableData::id, &OperationsEnAttenteTableCompanion::id),
        colonne("boutique_id", &OperationsEnAttenteTableData::boutiqueId,
                &OperationsEnAttenteTableCompanion::boutiqueId, Requise),
        colonne("type", &OperationsEnAttenteTableData::type, &OperationsEnAttenteTableCompanion::type,
                Requise),
        colonne("payload_json", &OperationsEnAttenteTableData::payloadJson,
                &OperationsEnAttenteTableCompanion::payloadJson, Requise),
        colonne("date_creation", &OperationsEnAttenteTableData::dateCreation,
                &OperationsEnAttenteTableCompanion::dateCreation, Requise),
        colonne("appareil_id", &OperationsEnAttenteTableData::appareilId,
                &OperationsEnAttenteTableCompanion::appareilId, Requise),
        colonne("statut", &OperationsEnAttenteTableData::statut, &OperationsEnAttenteTableCompanion::statut),
        colonne("message_erreur", &OperationsEnAttenteTableData::messageErreur,
                &OperationsEnAttenteTableCompanion::messageErreur),
        colonne("utilisateur_uid", &OperationsEnAttenteTableData::utilisateurUid,
                &OperationsEnAttenteTableCompanion::utilisateurUid));
    return d;
}

QString OperationsEnAttenteTable::creation()
{
    // SQLite accepts AUTOINCREMENT just on an INTEGER PRIMARY KEY column, hence the key declared
    // inline. It also keeps deleted numbers from being reused: after rows 1 to 3 are inserted and
    // deleted, the next gets 4. The single quotes make en_attente a string value, not a column
    // name.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"operations_en_attente_table\" ("
                          "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                          "\"boutique_id\" TEXT NOT NULL, "
                          "\"type\" TEXT NOT NULL, "
                          "\"payload_json\" TEXT NOT NULL, "
                          "\"date_creation\" INTEGER NOT NULL, "
                          "\"appareil_id\" TEXT NOT NULL, "
                          "\"statut\" TEXT NOT NULL DEFAULT 'en_attente', "
                          "\"message_erreur\" TEXT, "
                          "\"utilisateur_uid\" TEXT"
                          ");");
}
