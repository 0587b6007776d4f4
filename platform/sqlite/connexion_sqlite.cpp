#include "platform/sqlite/connexion_sqlite.h"

#include <sqlite3.h>

#include "platform/sqlite/erreur_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"

ConnexionSqlite::ConnexionSqlite(const QString& chemin)
    : ConnexionSqlite(chemin, Options{})
{
}

ConnexionSqlite::ConnexionSqlite(const QString& chemin, const Options& options)
    : m_chemin(chemin)
{
    // Before the library's first use: without memory statistics, an allocation takes no lock shared by
    // every connection of the process (refused, and harmless, once the library is initialised).
    static const int sansStatistiques = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(sansStatistiques);
    // NOMUTEX gives the connection no lock of its own, hence the rule of one thread at a time.
    // Read-only mode leaves out CREATE, so a missing file is an error.
    const int drapeaux = (options.mode == Mode::LectureSeule ? SQLITE_OPEN_READONLY
                                                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                         SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(chemin.toUtf8().constData(), &m_db, drapeaux, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite usually hands back a handle even when opening fails. The destructor does not run
        // for a constructor that throws, so it is closed here, once the message has been copied.
        fermer();
        throw ErreurSqlite(rc & 0xff, rc,
                           QStringLiteral("SQLite : ouverture de %1 impossible : %2").arg(chemin, message));
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, options.delaiOccupeMs);
    try {
        if (options.journalWal && options.mode != Mode::LectureSeule)
            executerScript(QStringLiteral("PRAGMA journal_mode=WAL;"));
        if (options.synchroneNormal)
            executerScript(QStringLiteral("PRAGMA synchronous=NORMAL;"));
        // SQLite keeps this setting per connection, not in the file, so it is stated both ways at
        // each opening.
        executerScript(options.clesEtrangeres ? QStringLiteral("PRAGMA foreign_keys=ON;")
                                              : QStringLiteral("PRAGMA foreign_keys=OFF;"));
    } catch (...) {
        fermer();
        throw;
    }
}

ConnexionSqlite::~ConnexionSqlite()
{
    fermer();
}

ConnexionSqlite::ConnexionSqlite(ConnexionSqlite&& autre) noexcept
    : m_db(autre.m_db)
    , m_chemin(std::move(autre.m_chemin))
    , m_cache(std::move(autre.m_cache))
{
    // Cached statements hold the raw handle, not this object, so they stay usable after the move;
    // the null keeps the source from closing it.
    autre.m_db = nullptr;
}

ConnexionSqlite& ConnexionSqlite::operator=(ConnexionSqlite&& autre) noexcept
{
    if (this != &autre) {
        fermer();
        m_db = autre.m_db;
        m_chemin = std::move(autre.m_chemin);
        m_cache = std::move(autre.m_cache);
        autre.m_db = nullptr;
    }
    return *this;
}

void ConnexionSqlite::fermer() noexcept
{
    m_cache.clear(); // statements are finalised before the handle closes
    if (m_db) {
        // With close_v2, statements from preparer() that are still alive delay the real closing
        // until they are finalised.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void ConnexionSqlite::executerScript(const QString& sql)
{
    char* erreur = nullptr;
    // Execution stops at the first failing statement; earlier ones keep their effect unless a
    // transaction is rolled back.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &erreur);
    if (rc != SQLITE_OK) {
        const QString texte = erreur ? QString::fromUtf8(erreur) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(erreur);
        throw ErreurSqlite(rc & 0xff, sqlite3_extended_errcode(m_db),
                           QStringLiteral("SQLite : ") + texte + QStringLiteral(" (") + sql +
                               QLatin1Char(')'));
    }
}

RequeteSqlite ConnexionSqlite::preparer(const QString& sql)
{
    return RequeteSqlite(m_db, sql);
}

RequeteSqlite& ConnexionSqlite::requeteEnCache(const QString& sql)
{
    const std::string cle = sql.toStdString();
    auto it = m_cache.find(cle);
    // The statement is prepared before insertion, so SQL that fails to compile leaves no entry.
    if (it == m_cache.end())
        it = m_cache.emplace(cle, std::make_unique<RequeteSqlite>(m_db, sql)).first;
    // Asking again for the same text resets a statement that may still be being read; overlapping
    // reads need preparer().
    it->second->effacer();
    return *it->second;
}

int ConnexionSqlite::versionUtilisateur()
{
    RequeteSqlite r(m_db, QStringLiteral("PRAGMA user_version"));
    r.etape();
    return static_cast<int>(r.entier(0));
}

void ConnexionSqlite::definirVersionUtilisateur(int version)
{
    // PRAGMA takes no parameters; the value is an int formatted here, never user text.
    executerScript(QStringLiteral("PRAGMA user_version=%1;").arg(version));
}

qint64 ConnexionSqlite::dernierIdInsere() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int ConnexionSqlite::lignesModifiees() const
{
    return sqlite3_changes(m_db);
}

bool ConnexionSqlite::enTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}
