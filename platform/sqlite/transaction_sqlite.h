#pragma once

#include "platform/sqlite/garde_transaction.h"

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

    void valider() { m_garde.valider(); } // COMMIT (or RELEASE); throws ErreurSqlite
    void annuler() { m_garde.annuler(); } // ROLLBACK (or ROLLBACK TO + RELEASE); never throws
    bool estOuverte() const { return m_garde.estOuverte(); }

private:
    struct Moteur {
        ConnexionSqlite* connexion;
        Genre genre;
        bool enTransaction() const;
        void executerScript(const QString& sql);
        void commencer();
        void validerTransaction();
        void annulerTransaction();
    };
    GardeTransaction<Moteur> m_garde;
};
