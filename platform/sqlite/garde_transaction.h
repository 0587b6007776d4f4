#pragma once

#include <utility>

#include <QString>

// The nesting shared by the transaction guards of every engine (TransactionSqlite, TransactionSql): a
// guard opened outside a transaction begins one, a guard opened inside one takes a savepoint, so
// guards nest. Moteur gives enTransaction(), executerScript(sql), commencer(), validerTransaction()
// and annulerTransaction().
template <typename Moteur> class GardeTransaction final
{
public:
    explicit GardeTransaction(Moteur moteur)
        : m_moteur(std::move(moteur))
    {
        if (m_moteur.enTransaction()) {
            m_point = prochainPoint();
            m_moteur.executerScript(QStringLiteral("SAVEPOINT talvo_%1;").arg(m_point));
        } else {
            m_moteur.commencer();
        }
        m_ouverte = true;
    }
    ~GardeTransaction() { annuler(); }
    GardeTransaction(const GardeTransaction&) = delete;
    GardeTransaction& operator=(const GardeTransaction&) = delete;

    void valider()
    {
        if (!m_ouverte)
            return;
        if (m_point)
            m_moteur.executerScript(QStringLiteral("RELEASE SAVEPOINT talvo_%1;").arg(m_point));
        else
            m_moteur.validerTransaction();
        m_ouverte = false;
    }

    void annuler() noexcept
    {
        if (!m_ouverte)
            return;
        m_ouverte = false;
        try {
            if (m_point)
                m_moteur.executerScript(
                    QStringLiteral("ROLLBACK TO SAVEPOINT talvo_%1; RELEASE SAVEPOINT talvo_%1;")
                        .arg(m_point));
            else if (m_moteur.enTransaction()) // the engine may have rolled back by itself (SQLITE_FULL)
                m_moteur.annulerTransaction();
        } catch (...) {
            // A destructor must not throw; the engine's own recovery is left to act.
        }
    }

    bool estOuverte() const { return m_ouverte; }

private:
    static int prochainPoint()
    {
        static thread_local int compteur = 0;
        return ++compteur;
    }

    Moteur m_moteur;
    int m_point = 0; // the savepoint's number; 0: the guard began the transaction
    bool m_ouverte = false;
};
