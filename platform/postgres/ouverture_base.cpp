/*
 * Chooses the engine from conninfo, PostgreSQL when it is not empty and SQLite otherwise, and
 * hides the remaining differences in schema creation and constraint errors.
 */
#include "platform/postgres/ouverture_base.h"

#include "platform/postgres/base_postgres.h"
#include "platform/postgres/base_sqlite.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/erreur_sqlite.h"

std::unique_ptr<BaseSql> ouvrirBaseSql(const QString& fichierSqlite, const QString& conninfo)
{
    if (!conninfo.isEmpty())
        return std::make_unique<BasePostgres>(conninfo);
    ConnexionSqlite::Options o;
    // An in-memory database has no file to keep a write-ahead log beside.
    o.journalWal = fichierSqlite != QLatin1String(":memory:");
    o.synchroneNormal = true;
    return std::make_unique<BaseSqlite>(std::make_unique<ConnexionSqlite>(fichierSqlite, o));
}

// On PostgreSQL this is an ordinary connection; read-only access comes from commencer(false).
std::unique_ptr<BaseSql> ouvrirLectureSql(const QString& fichierSqlite, const QString& conninfo)
{
    if (!conninfo.isEmpty())
        return std::make_unique<BasePostgres>(conninfo);
    ConnexionSqlite::Options o;
    o.mode = ConnexionSqlite::Mode::LectureSeule;
    return std::make_unique<BaseSqlite>(std::make_unique<ConnexionSqlite>(fichierSqlite, o));
}

// Servers starting together could otherwise collide even on CREATE ... IF NOT EXISTS. A COMMIT
// inside the script would release the lock early.
void creerSchema(BaseSql& base, const QString& script)
{
    if (base.moteur() == BaseSql::Moteur::Sqlite) {
        base.executerScript(script);
        return;
    }
    // One implicit transaction: the lock is held until the script's end.
    base.executerScript(QStringLiteral("SELECT pg_advisory_xact_lock(%1); ").arg(verrouSchemaPostgres) +
                        script);
}

// Exceptions of neither engine's type give false.
bool estErreurContrainte(const std::exception& e)
{
    if (const auto* sqlite = dynamic_cast<const ErreurSqlite*>(&e))
        return sqlite->estContrainte();
    if (const auto* postgres = dynamic_cast<const ErreurPostgres*>(&e))
        return postgres->estContrainte();
    return false;
}
