#include "platform/sqlite/copie_en_ligne.h"

#include <sqlite3.h>

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/erreur_sqlite.h"

namespace
{

// Tries of a step that another connection holds up (a WAL recovery, an exclusive lock), 100 ms apart.
constexpr int kEssaisOccupee = 100;

} // namespace

void copierBaseEnLigne(ConnexionSqlite& source, const QString& fichierDestination)
{
    ConnexionSqlite destination(fichierDestination);
    sqlite3_backup* copie = sqlite3_backup_init(destination.poignee(), "main", source.poignee(), "main");
    if (!copie)
        throw ErreurSqlite(
            sqlite3_errcode(destination.poignee()), sqlite3_extended_errcode(destination.poignee()),
            QStringLiteral("SQLite : copie de %1 impossible : %2")
                .arg(source.chemin(), QString::fromUtf8(sqlite3_errmsg(destination.poignee()))));
    // One step copies every page under one read transaction: one committed state of the source.
    int rc = SQLITE_OK;
    for (int essai = 0; essai < kEssaisOccupee; ++essai) {
        rc = sqlite3_backup_step(copie, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(100);
    }
    const int fin = sqlite3_backup_finish(copie);
    if (rc != SQLITE_DONE || fin != SQLITE_OK) {
        const int code = rc != SQLITE_DONE ? rc : fin;
        throw ErreurSqlite(
            code & 0xff, code,
            QStringLiteral("SQLite : copie de %1 vers %2 impossible : %3")
                .arg(source.chemin(), fichierDestination, QString::fromUtf8(sqlite3_errstr(code))));
    }
    destination.executerScript(QStringLiteral("PRAGMA journal_mode=DELETE;"));
}
