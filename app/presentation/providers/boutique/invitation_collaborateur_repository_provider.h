/*
 * Declares the provider over a forward-declared class; code that calls the repository includes its
 * header too.
 */
#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class InvitationCollaborateurRepository;

// The collaborator-invitation repository (no dependency).
extern const Provider<std::shared_ptr<InvitationCollaborateurRepository>>
    invitationCollaborateurRepositoryProvider;
