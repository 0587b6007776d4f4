/*
 * Ties the articles table to its C++ types in two ways: description() pairs each column name with
 * a member of the row struct and one of the companion, and creation() gives the SQL that makes the
 * table. The two lists are written by hand and must agree on names, nullability and defaults, so a
 * new column means changing both of them and both structs.
 */
#include "app/data/local/tables/articles_table.h"

#include "platform/sqlite/colonnes_table.h"

// The description is built on the first call and kept in a function-local static, whose
// initialisation is thread-safe in C++. Later calls return the same object, so callers may hold
// the reference while the program runs.
const DescriptionTable<ArticlesTableData, ArticlesTableCompanion>& ArticlesTable::description()
{
    // Requise marks the columns that are NOT NULL without a DEFAULT. The columns tva_active, tva
    // and visible_externe are NOT NULL too but stay unmarked, because an insert that omits them
    // gets 0 or 0.0 from the schema. The other unmarked columns accept NULL; their companion
    // members are nested optionals, so an empty outer one leaves the column out, while a filled
    // outer one with an empty inner one stands for NULL.
    static const auto d = decrireTable<ArticlesTableData, ArticlesTableCompanion>(
        QStringLiteral("articles_table"), QStringLiteral("id"),
        colonne("id", &ArticlesTableData::id, &ArticlesTableCompanion::id, Requise),
        colonne("boutique_id", &ArticlesTableData::boutiqueId, &ArticlesTableCompanion::boutiqueId, Requise),
        colonne("type", &ArticlesTableData::type, &ArticlesTableCompanion::type, Requise),
        colonne("ref", &ArticlesTableData::ref, &ArticlesTableCompanion::ref, Requise),
        colonne("nom", &ArticlesTableData::nom, &ArticlesTableCompanion::nom, Requise),
        colonne("categorie_id", &ArticlesTableData::categorieId, &ArticlesTableCompanion::categorieId,
                Requise),
        colonne("statut", &ArticlesTableData::statut, &ArticlesTableCompanion::statut, Requise),
        colonne("code_barre", &ArticlesTableData::codeBarre, &ArticlesTableCompanion::codeBarre),
        colonne("description", &ArticlesTableData::description, &ArticlesTableCompanion::description),
        colonne("photo_url", &ArticlesTableData::photoUrl, &ArticlesTableCompanion::photoUrl),
        colonne("prix_vente_ht", &ArticlesTableData::prixVenteHt, &ArticlesTableCompanion::prixVenteHt,
                Requise),
        colonne("tva_active", &ArticlesTableData::tvaActive, &ArticlesTableCompanion::tvaActive),
        colonne("tva", &ArticlesTableData::tva, &ArticlesTableCompanion::tva),
        colonne("prix_vente_ttc", &ArticlesTableData::prixVenteTtc, &ArticlesTableCompanion::prixVenteTtc),
        colonne("tarifs_json", &ArticlesTableData::tarifsJson, &ArticlesTableCompanion::tarifsJson),
        colonne("config_stock_json", &ArticlesTableData::configStockJson,
                &ArticlesTableCompanion::configStockJson),
        colonne("config_achat_json", &ArticlesTableData::configAchatJson,
                &ArticlesTableCompanion::configAchatJson),
        colonne("config_service_json", &ArticlesTableData::configServiceJson,
                &ArticlesTableCompanion::configServiceJson),
        colonne("composants_json", &ArticlesTableData::composantsJson,
                &ArticlesTableCompanion::composantsJson),
        colonne("visible_externe", &ArticlesTableData::visibleExterne,
                &ArticlesTableCompanion::visibleExterne),
        colonne("modif_timestamp", &ArticlesTableData::modifTimestamp,
                &ArticlesTableCompanion::modifTimestamp));
    return d;
}

QString ArticlesTable::creation()
{
    // IF NOT EXISTS leaves an existing table untouched, so a column added here does not reach a
    // database that already has the table. NOT NULL on id is needed because SQLite otherwise
    // accepts NULL in a TEXT primary key. The flags are integers held to 0 or 1 by their CHECK. A
    // NULL prix_vente_ttc stays distinct from a price of 0.0.
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"articles_table\" ("
        "\"id\" TEXT NOT NULL, "
        "\"boutique_id\" TEXT NOT NULL, "
        "\"type\" TEXT NOT NULL, "
        "\"ref\" TEXT NOT NULL, "
        "\"nom\" TEXT NOT NULL, "
        "\"categorie_id\" TEXT NOT NULL, "
        "\"statut\" TEXT NOT NULL, "
        "\"code_barre\" TEXT, "
        "\"description\" TEXT, "
        "\"photo_url\" TEXT, "
        "\"prix_vente_ht\" REAL NOT NULL, "
        "\"tva_active\" INTEGER NOT NULL DEFAULT 0 CHECK (\"tva_active\" IN (0, 1)), "
        "\"tva\" REAL NOT NULL DEFAULT 0.0, "
        "\"prix_vente_ttc\" REAL, "
        "\"tarifs_json\" TEXT, "
        "\"config_stock_json\" TEXT, "
        "\"config_achat_json\" TEXT, "
        "\"config_service_json\" TEXT, "
        "\"composants_json\" TEXT, "
        "\"visible_externe\" INTEGER NOT NULL DEFAULT 0 CHECK (\"visible_externe\" IN (0, 1)), "
        "\"modif_timestamp\" INTEGER, "
        "PRIMARY KEY (\"id\")"
        ");");
}
