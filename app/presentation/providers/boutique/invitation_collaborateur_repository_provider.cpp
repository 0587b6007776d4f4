/*
 * Builds the shared collaborator-invitation repository; as it watches nothing, no change of
 * another provider makes it build a new one.
 */
#include "app/presentation/providers/boutique/invitation_collaborateur_repository_provider.h"

#include "app/core/repositories/boutique/invitation_collaborateur_repository.h"

const Provider<std::shared_ptr<InvitationCollaborateurRepository>> invitationCollaborateurRepositoryProvider =
    provider(QStringLiteral("invitationCollaborateurRepositoryProvider"),
             [](Ref&) { return std::make_shared<InvitationCollaborateurRepository>(); });
