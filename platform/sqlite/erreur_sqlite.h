#pragma once

#include "platform/values/erreur.h"

// A failure reported by SQLite: the primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY, ...), the
// extended code and SQLite's own text, with the statement that failed when there is one.
class ErreurSqlite : public Erreur
{
public:
    ErreurSqlite(int code, int codeEtendu, const QString& message);

    int code() const { return m_code; }
    int codeEtendu() const { return m_codeEtendu; }
    bool estContrainte() const; // SQLITE_CONSTRAINT
    bool estOccupee() const;    // SQLITE_BUSY or SQLITE_LOCKED

private:
    int m_code = 0;
    int m_codeEtendu = 0;
};
