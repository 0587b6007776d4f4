#pragma once

#include "backend/store/erreur_backend.h"
#include "platform/values/valeur.h"

// A typed refusal of a server function: status, message and optional details sent to the caller.
class ErreurFonction : public ErreurBackend
{
public:
    ErreurFonction(CodeStatut statut, const QString& message, Valeur details = {});

    const Valeur& details() const { return m_details; }

private:
    Valeur m_details;
};
