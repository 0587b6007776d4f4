/*
 * Passes status and message to the base error and keeps the details.
 */
#include "backend/functions/commun/erreur_fonction.h"

#include <utility>

ErreurFonction::ErreurFonction(CodeStatut statut, const QString& message, Valeur details)
    : ErreurBackend(statut, message)
    , m_details(std::move(details))
{
}
