#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include "platform/sqlite/garde_transaction.h"

// The engines the backend's store runs on: SQLite (BaseSqlite, embedded, the default) and PostgreSQL
// (BasePostgres). The store writes its statements in SQLite's dialect with "?" or "?NNN" parameters;
// an engine that speaks another dialect translates the few forms the store uses.

// One prepared statement of a BaseSql. Parameters are numbered from 1, columns from 0.
class RequeteSql
{
public:
    virtual ~RequeteSql() = default;

    virtual void lierNul(int index) = 0;
    virtual void lierEntier(int index, qint64 valeur) = 0;
    virtual void lierTexte(int index, const QString& texte) = 0; // a null QString binds NULL
    virtual void lierTexteUtf8(int index, const QByteArray& utf8) = 0;
    virtual void lierOctets(int index, const QByteArray& octets) = 0;

    RequeteSql& lier(int index, std::nullptr_t)
    {
        lierNul(index);
        return *this;
    }
    template <std::integral T>
    requires(!std::same_as<T, char>) RequeteSql& lier(int index, T valeur)
    {
        lierEntier(index, static_cast<qint64>(valeur));
        return *this;
    }
    RequeteSql& lier(int index, const QString& texte)
    {
        lierTexte(index, texte);
        return *this;
    }
    RequeteSql& lier(int index, const char* texte) = delete;
    template <typename T> RequeteSql& lier(int index, const std::optional<T>& valeur)
    {
        if (valeur)
            return lier(index, *valeur);
        lierNul(index);
        return *this;
    }
    template <typename... T> RequeteSql& lierTout(const T&... valeurs)
    {
        int i = 0;
        (lier(++i, valeurs), ...);
        return *this;
    }

    // Steps once: true when a row is available, false when done (the statement is then back at its
    // start, keeping its bound values).
    virtual bool etape() = 0;
    virtual int executer() = 0; // runs to completion, gives the number of rows changed
    virtual void reinitialiser() = 0;
    virtual void effacer() = 0; // reinitialiser() and clears the bound values

    virtual bool estNul(int colonne) const = 0;
    virtual qint64 entier(int colonne) const = 0;
    virtual QString texte(int colonne) const = 0;
    // The bytes in the engine's buffer, valid until the next step or reset.
    virtual QByteArrayView vueTexteUtf8(int colonne) const = 0;
    virtual QByteArray octets(int colonne) const = 0;

    std::optional<QString> texteOptionnel(int colonne) const
    {
        return estNul(colonne) ? std::nullopt : std::optional<QString>(texte(colonne));
    }
    std::optional<qint64> entierOptionnel(int colonne) const
    {
        return estNul(colonne) ? std::nullopt : std::optional<qint64>(entier(colonne));
    }
    QByteArray texteUtf8(int colonne) const { return vueTexteUtf8(colonne).toByteArray(); }
};

// One connection. Not thread-safe. Failures throw the engine's error (ErreurSqlite, ErreurPostgres).
class BaseSql
{
public:
    enum class Moteur {
        Sqlite,
        Postgres,
    };

    virtual ~BaseSql() = default;

    virtual Moteur moteur() const = 0;
    // Statements without parameters (schema).
    virtual void executerScript(const QString& sql) = 0;
    virtual std::unique_ptr<RequeteSql> preparer(const QString& sql) = 0;
    // A statement kept by the connection for the same text, reset with its parameters cleared.
    virtual RequeteSql& requeteEnCache(const QString& sql) = 0;
    // The version of the schema named nom (SQLite: the file's user_version, one per file).
    virtual int versionSchema(const QString& nom) = 0;
    virtual void definirVersionSchema(const QString& nom, int version) = 0;
    virtual bool enTransaction() const = 0;

    // Transactions, see TransactionSql. ecrivain: the transaction will write (SQLite takes the write
    // lock at once). PostgreSQL's writing transactions are serializable. A reader reads one snapshot,
    // taken before commencer returns on both engines: it shows the commits ended by then.
    virtual void commencer(bool ecrivain) = 0;
    virtual void validerTransaction() = 0;
    virtual void annulerTransaction() = 0;
};

// Transaction guard: begins at construction, rolls back at destruction unless valider() was called.
// A guard opened inside a transaction uses a savepoint, so guards nest.
class TransactionSql final
{
public:
    explicit TransactionSql(BaseSql& base, bool ecrivain = true)
        : m_garde(Moteur{&base, ecrivain})
    {
    }

    void valider() { m_garde.valider(); }
    void annuler() { m_garde.annuler(); } // never throws

private:
    struct Moteur {
        BaseSql* base;
        bool ecrivain;
        bool enTransaction() const { return base->enTransaction(); }
        void executerScript(const QString& sql) { base->executerScript(sql); }
        void commencer() { base->commencer(ecrivain); }
        void validerTransaction() { base->validerTransaction(); }
        void annulerTransaction() { base->annulerTransaction(); }
    };
    GardeTransaction<Moteur> m_garde;
};
