#pragma once

#include <QString>

class ConnexionSqlite;

// A consistent copy of the database open on source, made with SQLite's online backup API while other
// connections keep writing (in WAL mode they are not held up): the copy is the database as of one
// committed state. The destination file is created or replaced, in rollback-journal mode so that it
// stands alone (no -wal beside it). Throws ErreurSqlite.
void copierBaseEnLigne(ConnexionSqlite& source, const QString& fichierDestination);
