/*
 * Maps stocks_table to its row and companion structs, and gives the SQL that creates it. The
 * column list appears once in the mapping and once in the SQL, in the same order, and the names
 * have to match for reads and writes to find their column.
 */
#include "app/data/local/tables/stocks_table.h"

#include "platform/sqlite/colonnes_table.h"

const DescriptionTable<StocksTableData, StocksTableCompanion>& StocksTable::description()
{
    // Only the two ids are Requise, since they have neither a DEFAULT nor a NULL to fall back on.
    // The four quantities and alerte_active have a default in the SQL, and the last four columns
    // accept NULL.
    static const auto d = decrireTable<StocksTableData, StocksTableCompanion>(
        QStringLiteral("stocks_table"), QStringLiteral("article_id"),
        colonne("article_id", &StocksTableData::articleId, &StocksTableCompanion::articleId, Requise),
        colonne("boutique_id", &StocksTableData::boutiqueId, &StocksTableCompanion::boutiqueId, Requise),
        colonne("qte_totale", &StocksTableData::qteTotale, &StocksTableCompanion::qteTotale),
        colonne("qte_disponible", &StocksTableData::qteDisponible, &StocksTableCompanion::qteDisponible),
        colonne("qte_reservee", &StocksTableData::qteReservee, &StocksTableCompanion::qteReservee),
        colonne("qte_transit", &StocksTableData::qteTransit, &StocksTableCompanion::qteTransit),
        colonne("alerte_active", &StocksTableData::alerteActive, &StocksTableCompanion::alerteActive),
        colonne("par_emplacement_json", &StocksTableData::parEmplacementJson,
                &StocksTableCompanion::parEmplacementJson),
        colonne("lots_json", &StocksTableData::lotsJson, &StocksTableCompanion::lotsJson),
        colonne("derniere_entree", &StocksTableData::derniereEntree, &StocksTableCompanion::derniereEntree),
        colonne("derniere_sortie", &StocksTableData::derniereSortie, &StocksTableCompanion::derniereSortie));
    return d;
}

QString StocksTable::creation()
{
    // article_id alone is the primary key, so an article has one row at most, whatever its
    // boutique_id. SQLite has no boolean type: alerte_active is an INTEGER, and its CHECK refuses
    // a value other than 0 or 1. A row inserted with just the two ids starts with four quantities
    // of 0.0, no alert, and NULL in the JSON and date columns.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"stocks_table\" ("
                          "\"article_id\" TEXT NOT NULL, "
                          "\"boutique_id\" TEXT NOT NULL, "
                          "\"qte_totale\" REAL NOT NULL DEFAULT 0.0, "
                          "\"qte_disponible\" REAL NOT NULL DEFAULT 0.0, "
                          "\"qte_reservee\" REAL NOT NULL DEFAULT 0.0, "
                          "\"qte_transit\" REAL NOT NULL DEFAULT 0.0, "
                          "\"alerte_active\" INTEGER NOT NULL DEFAULT 0 CHECK (\"alerte_active\" IN (0, 1)), "
                          "\"par_emplacement_json\" TEXT, "
                          "\"lots_json\" TEXT, "
                          "\"derniere_entree\" INTEGER, "
                          "\"derniere_sortie\" INTEGER, "
                          "PRIMARY KEY (\"article_id\")"
                          ");");
}
