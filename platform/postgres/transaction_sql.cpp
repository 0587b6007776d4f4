/*
 * Ties a transaction to an object's lifetime: the constructor opens it, valider commits it, and
 * the destructor rolls back what was not committed. Inside a transaction already open on the base,
 * the object uses a numbered savepoint instead.
 */
#include "platform/postgres/base_sql.h"

namespace
{
thread_local int g_compteurPoints = 0;
}

TransactionSql::TransactionSql(BaseSql& base, bool ecrivain)
    : m_base(base)
{
    if (base.enTransaction()) {
        m_pointSauvegarde = true;
        m_numero = ++g_compteurPoints;
        m_base.executerScript(QStringLiteral("SAVEPOINT talvo_%1;").arg(m_numero));
    } else {
        m_base.commencer(ecrivain);
    }
    m_ouverte = true;
}

TransactionSql::~TransactionSql()
{
    annuler();
}

void TransactionSql::valider()
{
    if (!m_ouverte)
        return;
    if (m_pointSauvegarde)
        m_base.executerScript(QStringLiteral("RELEASE SAVEPOINT talvo_%1;").arg(m_numero));
    else
        m_base.validerTransaction();
    // Reached only when the commit did not throw; otherwise the destructor still rolls back.
    m_ouverte = false;
}

void TransactionSql::annuler()
{
    if (!m_ouverte)
        return;
    // Cleared first, so a failed rollback is not tried again.
    m_ouverte = false;
    try {
        if (m_pointSauvegarde)
            m_base.executerScript(
                QStringLiteral("ROLLBACK TO SAVEPOINT talvo_%1; RELEASE SAVEPOINT talvo_%1;").arg(m_numero));
        else if (m_base.enTransaction())
            m_base.annulerTransaction();
    } catch (...) {
        // A destructor must not throw; the engine's own recovery is left to act.
    }
}
