#pragma once

#include <QByteArray>

#include "platform/values/erreur.h"

// A failure reported by PostgreSQL (or libpq): its SQLSTATE (empty when the connection itself failed)
// and its text.
class ErreurPostgres : public Erreur
{
public:
    ErreurPostgres(QByteArray etat, const QString& message)
        : Erreur(message)
        , m_etat(std::move(etat))
    {
    }

    const QByteArray& etat() const { return m_etat; }
    // A serializable transaction that lost to another (40001), or a deadlock (40P01): run it again.
    bool aReessayer() const { return m_etat == "40001" || m_etat == "40P01"; }
    bool estContrainte() const { return m_etat.startsWith("23"); }

private:
    QByteArray m_etat;
};
