/*
 * Builds the displayed message while keeping the bare code apart.
 */
#include "backend/auth/erreur_comptes.h"

ErreurComptes::ErreurComptes(const QString& code, const QString& detail)
    : Erreur(detail.isEmpty() ? code : code + QStringLiteral(" : ") + detail)
    , m_code(code)
{
}
