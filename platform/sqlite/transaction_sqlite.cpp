#include "platform/sqlite/transaction_sqlite.h"

#include "platform/sqlite/connexion_sqlite.h"

namespace
{
thread_local int g_compteurPoints = 0;
}

TransactionSqlite::TransactionSqlite(ConnexionSqlite& connexion, Genre genre)
    : m_connexion(connexion)
{
    if (connexion.enTransaction()) {
        m_pointSauvegarde = true;
        m_numero = ++g_compteurPoints;
        m_connexion.executerScript(QStringLiteral("SAVEPOINT talvo_%1;").arg(m_numero));
    } else {
        switch (genre) {
        case Genre::Differee:
            m_connexion.executerScript(QStringLiteral("BEGIN DEFERRED;"));
            break;
        case Genre::Immediate:
            m_connexion.executerScript(QStringLiteral("BEGIN IMMEDIATE;"));
            break;
        case Genre::Exclusive:
            m_connexion.executerScript(QStringLiteral("BEGIN EXCLUSIVE;"));
            break;
        }
    }
    m_ouverte = true;
}

TransactionSqlite::~TransactionSqlite()
{
    annuler();
}

void TransactionSqlite::valider()
{
    if (!m_ouverte)
        return;
    if (m_pointSauvegarde)
        m_connexion.executerScript(QStringLiteral("RELEASE talvo_%1;").arg(m_numero));
    else
        m_connexion.executerScript(QStringLiteral("COMMIT;"));
    m_ouverte = false;
}

void TransactionSqlite::annuler()
{
    if (!m_ouverte)
        return;
    m_ouverte = false;
    try {
        if (m_pointSauvegarde) {
            m_connexion.executerScript(
                QStringLiteral("ROLLBACK TO talvo_%1; RELEASE talvo_%1;").arg(m_numero));
        } else if (m_connexion.enTransaction()) {
            // SQLite may already have rolled back by itself (after SQLITE_FULL, for example).
            m_connexion.executerScript(QStringLiteral("ROLLBACK;"));
        }
    } catch (...) {
        // A destructor must not throw; a failed rollback leaves SQLite's own recovery.
    }
}
