/*
 * Answers rights questions from the claims alone: the text "true" or the number 1 grants nothing,
 * nor does a missing claim.
 */
#include "backend/auth/identite.h"

bool Identite::aRevendication(const QString& nom) const
{
    const Valeur* v = revendications.trouver(nom);
    return v && v->estBooleen() && v->versBooleen();
}

bool Identite::estSupraAdmin() const
{
    return aRevendication(QStringLiteral("supra_admin"));
}

bool Identite::estAdministrateur() const
{
    return estSupraAdmin() || aRevendication(QStringLiteral("admin_delegue"));
}
