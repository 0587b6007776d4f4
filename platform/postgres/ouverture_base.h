#pragma once

#include <exception>
#include <memory>

#include <QString>

#include "platform/postgres/base_sql.h"
#include "platform/postgres/erreur_postgres.h"

// The database of a backend service: the SQLite file (WAL; ":memory:" for a private database) or,
// when conninfo is given, that PostgreSQL database. Throws the engine's error.
std::unique_ptr<BaseSql> ouvrirBaseSql(const QString& fichierSqlite, const QString& conninfo);
// A further connection to the same database that only reads (SQLite: read-only, the file in WAL).
std::unique_ptr<BaseSql> ouvrirLectureSql(const QString& fichierSqlite, const QString& conninfo);

// The advisory lock under which the servers sharing a PostgreSQL database create its tables.
inline constexpr qint64 verrouSchemaPostgres = 7311190001;

// Runs the script (CREATE ... IF NOT EXISTS) once at a time across the servers of one database.
void creerSchema(BaseSql& base, const QString& script);

// A unique, check or foreign key constraint refused the statement (either engine).
bool estErreurContrainte(const std::exception& e);

// Runs travail() again while PostgreSQL reports that its transaction lost to a concurrent one (40001,
// 40P01), essais times at most; then the last failure is thrown. travail() opens its own transaction.
template <typename F> auto reessayerSiConflit(F&& travail, int essais = 20) -> decltype(travail())
{
    for (int essai = 1;; ++essai) {
        try {
            return travail();
        } catch (const ErreurPostgres& e) {
            if (!e.aReessayer() || essai >= essais)
                throw;
        }
    }
}
