#pragma once

#include <concepts>
#include <cstddef>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement; values are always bound as parameters, never spliced into the text.
// Parameters are numbered from 1 ("?", "?NNN") or named (":nom"); columns are numbered from 0.
// Movable, not copyable; finalised when destroyed. Every failure throws ErreurSqlite.
class RequeteSqlite final
{
public:
    enum class TypeColonne {
        Entier,
        Reel,
        Texte,
        Octets,
        Nul,
    };

    RequeteSqlite(sqlite3* db, const QString& sql);
    ~RequeteSqlite();
    RequeteSqlite(RequeteSqlite&& autre) noexcept;
    RequeteSqlite& operator=(RequeteSqlite&& autre) noexcept;
    RequeteSqlite(const RequeteSqlite&) = delete;
    RequeteSqlite& operator=(const RequeteSqlite&) = delete;

    RequeteSqlite& lier(int index, std::nullptr_t);
    RequeteSqlite& lier(int index, qint64 valeur);
    template <std::integral T>
    requires(!std::same_as<T, qint64> && !std::same_as<T, char>) RequeteSqlite& lier(int index, T valeur)
    {
        return lier(index, static_cast<qint64>(valeur));
    }
    RequeteSqlite& lier(int index, double valeur);
    RequeteSqlite& lier(int index, const QString& texte);            // UTF-8 text; a null QString binds NULL
    RequeteSqlite& lier(int index, const char* texte) = delete;      // say QString or QByteArray
    RequeteSqlite& lierOctets(int index, const QByteArray& octets);  // BLOB
    RequeteSqlite& lierTexteUtf8(int index, const QByteArray& utf8); // TEXT from UTF-8 bytes
    template <typename T> RequeteSqlite& lier(int index, const std::optional<T>& v)
    {
        return v ? lier(index, *v) : lier(index, nullptr);
    }
    template <typename T> RequeteSqlite& lier(const char* nom, const T& v)
    {
        return lier(indexParametre(nom), v);
    }
    // Binds the arguments to parameters 1, 2, ... in order.
    template <typename... T> RequeteSqlite& lierTout(const T&... valeurs)
    {
        int i = 0;
        (lier(++i, valeurs), ...);
        return *this;
    }
    int indexParametre(const char* nom) const; // throws when unknown
    int nombreParametres() const;

    // Steps once: true when a row is available, false when the statement is done (it is then reset,
    // keeping its bound values, so it can be run again).
    bool etape();
    // Runs to completion (rows are ignored) and gives the number of rows changed.
    int executer();
    // Back to the start, keeping the bound values; effacer() also clears them.
    void reinitialiser();
    void effacer();

    int nombreColonnes() const;
    QString nomColonne(int colonne) const;
    TypeColonne typeColonne(int colonne) const;
    bool estNul(int colonne) const;
    qint64 entier(int colonne) const;
    double reel(int colonne) const;
    QString texte(int colonne) const;
    QByteArray texteUtf8(int colonne) const; // the TEXT bytes, copied
    // The TEXT bytes in SQLite's buffer, valid until the next step, reset or read of that column.
    QByteArrayView vueTexteUtf8(int colonne) const;
    QByteArray octets(int colonne) const; // the BLOB bytes, copied
    std::optional<qint64> entierOptionnel(int colonne) const;
    std::optional<QString> texteOptionnel(int colonne) const;

    QString sql() const;

private:
    void verifier(int rc) const;
    void finaliser() noexcept;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};
