/*
 * Gives the reader pool a factory that keeps copies of both settings and opens a connection when
 * none is free.
 */
#include "platform/postgres/lecteurs_sql.h"

#include "platform/postgres/base_sql.h"
#include "platform/postgres/ouverture_base.h"

LecteursSql::LecteursSql(const QString& fichierSqlite, const QString& conninfo)
    : ReserveLecteurs([fichierSqlite, conninfo] { return ouvrirLectureSql(fichierSqlite, conninfo); })
{
}

LecteursSql::~LecteursSql() = default;
