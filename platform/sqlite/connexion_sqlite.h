#pragma once

#include <memory>
#include <unordered_map>

#include <QString>
#include <QtGlobal>

struct sqlite3;
class RequeteSqlite;

// One open SQLite database. Owns the handle and closes it when destroyed (after finalising the
// statements it caches). Movable, not copyable. Not thread-safe: one thread uses a connection at a
// time. Every failure throws ErreurSqlite.
class ConnexionSqlite final
{
public:
    enum class Mode {
        LectureEcriture, // create the file when missing
        LectureSeule,
    };

    struct Options {
        Mode mode = Mode::LectureEcriture;
        bool journalWal = false;      // PRAGMA journal_mode=WAL
        bool synchroneNormal = false; // PRAGMA synchronous=NORMAL (safe with WAL)
        bool clesEtrangeres = true;   // PRAGMA foreign_keys=ON
        int delaiOccupeMs = 5000;     // sqlite3_busy_timeout
    };

    // ":memory:" opens a private in-memory database.
    explicit ConnexionSqlite(const QString& chemin);
    ConnexionSqlite(const QString& chemin, const Options& options);
    ~ConnexionSqlite();
    ConnexionSqlite(ConnexionSqlite&& autre) noexcept;
    ConnexionSqlite& operator=(ConnexionSqlite&& autre) noexcept;
    ConnexionSqlite(const ConnexionSqlite&) = delete;
    ConnexionSqlite& operator=(const ConnexionSqlite&) = delete;

    // Runs one or more statements without parameters (schema, pragmas). Values never go through
    // here: statements with values are prepared and bound.
    void executerScript(const QString& sql);

    // A new prepared statement (one statement; trailing text other than blanks is refused).
    RequeteSqlite preparer(const QString& sql);
    // A prepared statement kept by the connection for the same text, reset and with its
    // parameters cleared. The reference is valid until the connection is destroyed or moved from.
    RequeteSqlite& requeteEnCache(const QString& sql);

    int versionUtilisateur();
    void definirVersionUtilisateur(int version);

    qint64 dernierIdInsere() const;
    int lignesModifiees() const; // by the last INSERT, UPDATE or DELETE
    bool enTransaction() const;  // false in autocommit mode
    QString chemin() const { return m_chemin; }

    sqlite3* poignee() const { return m_db; }

private:
    void fermer() noexcept;

    sqlite3* m_db = nullptr;
    QString m_chemin;
    std::unordered_map<std::string, std::unique_ptr<RequeteSqlite>> m_cache;
};
