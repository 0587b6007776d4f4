/*
 * Compares the file's user version with the version the code expects and creates or upgrades the
 * tables to match. A new file gets every table at once in its present form, while an older one
 * goes through the steps it has missed. The new version number is written last, in the same
 * transaction as the changes.
 */
#include "app/data/local/connexion/schema_cache.h"

#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/categories_table.h"
#include "app/data/local/tables/clients_table.h"
#include "app/data/local/tables/emplacements_table.h"
#include "app/data/local/tables/fournisseurs_table.h"
#include "app/data/local/tables/operations_en_attente_table.h"
#include "app/data/local/tables/rdv_table.h"
#include "app/data/local/tables/stocks_table.h"
#include "app/data/local/tables/unites_table.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/transaction_sqlite.h"
#include "platform/values/erreur.h"

namespace
{

// A column added to a table's creation script reaches new files only; existing files need a
// matching step in monter.
void creerTables(ConnexionSqlite& c)
{
    for (const QString& creation :
         {ArticlesTable::creation(), StocksTable::creation(), EmplacementsTable::creation(),
          FournisseursTable::creation(), ClientsTable::creation(), CategoriesTable::creation(),
          UnitesTable::creation(), OperationsEnAttenteTable::creation(), RdvTable::creation()}) {
        c.executerScript(creation);
    }
}

// Expects a version from 1 to 5. The tests are cumulative rather than exclusive: version 3 gets
// both article columns and the queue column, version 5 only the queue column.
void monter(ConnexionSqlite& c, int version)
{
    if (version < 2)
        c.executerScript(OperationsEnAttenteTable::creation());
    if (version < 3)
        c.executerScript(RdvTable::creation());
    if (version < 4) {
        // SQLite accepts a NOT NULL column on an existing table only with a non-null default; rows
        // already there read 0.
        c.executerScript(
            QStringLiteral("ALTER TABLE \"articles_table\" ADD COLUMN \"visible_externe\" INTEGER NOT NULL "
                           "DEFAULT 0 CHECK (\"visible_externe\" IN (0, 1));"));
    }
    // Nullable and without a default, so existing articles have no value here until one is
    // written.
    if (version < 5)
        c.executerScript(
            QStringLiteral("ALTER TABLE \"articles_table\" ADD COLUMN \"prix_vente_ttc\" REAL;"));
    // A version-1 file has just got the queue table with every column.
    if (version >= 2)
        c.executerScript(QStringLiteral(
            "ALTER TABLE \"operations_en_attente_table\" ADD COLUMN \"utilisateur_uid\" TEXT;"));
}

} // namespace

void mettreSchemaAJour(ConnexionSqlite& connexion)
{
    const int version = connexion.versionUtilisateur();
    if (version == versionSchemaCache)
        return;
    // Refused before the transaction starts, so the file keeps its content and its version number.
    if (version > versionSchemaCache) {
        throw Erreur(
            QStringLiteral(
                "Le cache local a été créé par une version plus récente de l'application (schéma %1) ; "
                "il ne peut pas être ouvert par celle-ci.")
                .arg(version));
    }
    TransactionSqlite transaction(connexion);
    if (version == 0)
        creerTables(connexion);
    else
        monter(connexion, version);
    // SQLite rolls the user version back with the rest, so a failed upgrade starts again from the
    // same version at the next opening.
    connexion.definirVersionUtilisateur(versionSchemaCache);
    transaction.valider();
}
