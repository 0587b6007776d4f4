/*
 * Keeps SQLite's two result codes beside the message and sorts failures by the primary code alone.
 */
#include "platform/sqlite/erreur_sqlite.h"

#include <sqlite3.h>

ErreurSqlite::ErreurSqlite(int code, int codeEtendu, const QString& message)
    : Erreur(message)
    , m_code(code)
    , m_codeEtendu(codeEtendu)
{
}

bool ErreurSqlite::estContrainte() const
{
    return m_code == SQLITE_CONSTRAINT;
}

bool ErreurSqlite::estOccupee() const
{
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}
