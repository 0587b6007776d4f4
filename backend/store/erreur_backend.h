#pragma once

#include "platform/values/erreur.h"

// The canonical status codes of the document protocol (google.rpc.Code) that the backend answers with.
enum class CodeStatut {
    Ok = 0,
    Annule = 1,
    Inconnu = 2,
    ArgumentInvalide = 3,
    DelaiDepasse = 4,
    Introuvable = 5,
    DejaExistant = 6,
    PermissionRefusee = 7,
    RessourceEpuisee = 8,
    PreconditionEchouee = 9,
    Abandonne = 10,
    HorsLimites = 11,
    NonImplemente = 12,
    Interne = 13,
    Indisponible = 14,
    PerteDonnees = 15,
    NonAuthentifie = 16,
};

// "INVALID_ARGUMENT", "NOT_FOUND", ... as written on the wire.
QString nomStatut(CodeStatut code);

// A refusal of the backend with its status. The HTTP layer turns it into the error body, in one place.
class ErreurBackend : public Erreur
{
public:
    ErreurBackend(CodeStatut statut, const QString& message);

    CodeStatut statut() const { return m_statut; }

private:
    CodeStatut m_statut;
};

[[noreturn]] void refuserArgument(const QString& message); // throws INVALID_ARGUMENT
