/*
 * Supplies GardeTransaction with the SQL that opens, commits and rolls back a transaction on one
 * connection.
 */
#include "platform/sqlite/transaction_sqlite.h"

#include "platform/sqlite/connexion_sqlite.h"

// Moteur keeps a plain pointer, so connexion must outlive this guard.
TransactionSqlite::TransactionSqlite(ConnexionSqlite& connexion, Genre genre)
    : m_garde(Moteur{&connexion, genre})
{
}

bool TransactionSqlite::Moteur::enTransaction() const
{
    return connexion->enTransaction();
}

void TransactionSqlite::Moteur::executerScript(const QString& sql)
{
    connexion->executerScript(sql);
}

void TransactionSqlite::Moteur::commencer()
{
    // DEFERRED locks nothing until the first read or write; EXCLUSIVE also shuts out readers,
    // except in WAL mode.
    switch (genre) {
    case Genre::Differee:
        connexion->executerScript(QStringLiteral("BEGIN DEFERRED;"));
        break;
    case Genre::Immediate:
        connexion->executerScript(QStringLiteral("BEGIN IMMEDIATE;"));
        break;
    case Genre::Exclusive:
        connexion->executerScript(QStringLiteral("BEGIN EXCLUSIVE;"));
        break;
    }
}

void TransactionSqlite::Moteur::validerTransaction()
{
    connexion->executerScript(QStringLiteral("COMMIT;"));
}

void TransactionSqlite::Moteur::annulerTransaction()
{
    connexion->executerScript(QStringLiteral("ROLLBACK;"));
}
