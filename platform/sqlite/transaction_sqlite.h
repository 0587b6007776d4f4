#pragma once

class ConnexionSqlite;

// Transaction guard: BEGIN at construction, ROLLBACK at destruction unless valider() was called.
// A guard opened while a transaction is already running uses a SAVEPOINT instead, so guards nest.
class TransactionSqlite final
{
public:
    enum class Genre {
        Differee,  // BEGIN DEFERRED
        Immediate, // BEGIN IMMEDIATE: takes the write lock at once
        Exclusive,
    };

    explicit TransactionSqlite(ConnexionSqlite& connexion, Genre genre = Genre::Immediate);
    ~TransactionSqlite();
    TransactionSqlite(const TransactionSqlite&) = delete;
    TransactionSqlite& operator=(const TransactionSqlite&) = delete;

    void valider(); // COMMIT (or RELEASE); throws ErreurSqlite
    void annuler(); // ROLLBACK (or ROLLBACK TO + RELEASE); never throws
    bool estOuverte() const { return m_ouverte; }

private:
    ConnexionSqlite& m_connexion;
    bool m_pointSauvegarde = false;
    bool m_ouverte = false;
    int m_numero = 0;
};
