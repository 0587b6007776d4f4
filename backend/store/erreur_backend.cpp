/*
 * Carries a status code from the place that refuses a request to the layer that answers it.
 * ErreurBackend pairs the status with a message, refuserArgument throws the commonest pairing, and
 * nomStatut gives the name to put in the answer.
 */
#include "backend/store/erreur_backend.h"

ErreurBackend::ErreurBackend(CodeStatut statut, const QString& message)
    : Erreur(message)
    , m_statut(statut)
{
}

QString nomStatut(CodeStatut code)
{
    // There is no default case, so a compiler that warns about unhandled enumerators will point
    // here when a code is added to CodeStatut.
    switch (code) {
    case CodeStatut::Ok:
        return QStringLiteral("OK");
    case CodeStatut::Annule:
        return QStringLiteral("CANCELLED");
    case CodeStatut::Inconnu:
        return QStringLiteral("UNKNOWN");
    case CodeStatut::ArgumentInvalide:
        return QStringLiteral("INVALID_ARGUMENT");
    case CodeStatut::DelaiDepasse:
        return QStringLiteral("DEADLINE_EXCEEDED");
    case CodeStatut::Introuvable:
        return QStringLiteral("NOT_FOUND");
    case CodeStatut::DejaExistant:
        return QStringLiteral("ALREADY_EXISTS");
    case CodeStatut::PermissionRefusee:
        return QStringLiteral("PERMISSION_DENIED");
    case CodeStatut::RessourceEpuisee:
        return QStringLiteral("RESOURCE_EXHAUSTED");
    case CodeStatut::PreconditionEchouee:
        return QStringLiteral("FAILED_PRECONDITION");
    case CodeStatut::Abandonne:
        return QStringLiteral("ABORTED");
    case CodeStatut::HorsLimites:
        return QStringLiteral("OUT_OF_RANGE");
    case CodeStatut::NonImplemente:
        return QStringLiteral("UNIMPLEMENTED");
    case CodeStatut::Interne:
        return QStringLiteral("INTERNAL");
    case CodeStatut::Indisponible:
        return QStringLiteral("UNAVAILABLE");
    case CodeStatut::PerteDonnees:
        return QStringLiteral("DATA_LOSS");
    case CodeStatut::NonAuthentifie:
        return QStringLiteral("UNAUTHENTICATED");
    }
    // Reached only by a value outside the enumerators, such as one cast from the integer 42; it
    // reads the same as Inconnu.
    return QStringLiteral("UNKNOWN");
}

void refuserArgument(const QString& message)
{
    throw ErreurBackend(CodeStatut::ArgumentInvalide, message);
}
