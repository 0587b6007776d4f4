/*
 * Maps the clients table to its row and companion structs and supplies its creation SQL. Both
 * methods spell out the same columns, so a change to one has to be carried over to the other.
 */
#include "app/data/local/tables/clients_table.h"

#include "platform/sqlite/colonnes_table.h"

const DescriptionTable<ClientsTableData, ClientsTableCompanion>& ClientsTable::description()
{
    // Built once, on the first call. The columns est_client_divers and points_fidelite are not
    // marked Requise because the schema fills them with 0 and 0.0 when an insert leaves them out.
    static const auto d = decrireTable<ClientsTableData, ClientsTableCompanion>(
        QStringLiteral("clients_table"), QStringLiteral("id"),
        colonne("id", &ClientsTableData::id, &ClientsTableCompanion::id, Requise),
        colonne("boutique_id", &ClientsTableData::boutiqueId, &ClientsTableCompanion::boutiqueId, Requise),
        colonne("nom", &ClientsTableData::nom, &ClientsTableCompanion::nom, Requise),
        colonne("prenom", &ClientsTableData::prenom, &ClientsTableCompanion::prenom),
        colonne("email", &ClientsTableData::email, &ClientsTableCompanion::email),
        colonne("telephone", &ClientsTableData::telephone, &ClientsTableCompanion::telephone),
        colonne("statut", &ClientsTableData::statut, &ClientsTableCompanion::statut, Requise),
        colonne("est_client_divers", &ClientsTableData::estClientDivers,
                &ClientsTableCompanion::estClientDivers),
        colonne("points_fidelite", &ClientsTableData::pointsFidelite,
                &ClientsTableCompanion::pointsFidelite));
    return d;
}

QString ClientsTable::creation()
{
    // Neither email nor telephone is UNIQUE, so several clients may share one. Points are REAL and
    // can hold fractions, such as 12.5.
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"clients_table\" ("
        "\"id\" TEXT NOT NULL, "
        "\"boutique_id\" TEXT NOT NULL, "
        "\"nom\" TEXT NOT NULL, "
        "\"prenom\" TEXT, "
        "\"email\" TEXT, "
        "\"telephone\" TEXT, "
        "\"statut\" TEXT NOT NULL, "
        "\"est_client_divers\" INTEGER NOT NULL DEFAULT 0 CHECK (\"est_client_divers\" IN (0, 1)), "
        "\"points_fidelite\" REAL NOT NULL DEFAULT 0.0, "
        "PRIMARY KEY (\"id\")"
        ");");
}
