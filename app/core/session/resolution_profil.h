#pragma once

#include <optional>

#include <QString>

#include "app/data/models/session/app_user_profile.h"
#include "platform/state/flux.h"

class AuthentificationCloud;
class BaseDocuments;

// The profiles of one signed-in user: the claims of its ID token first (supra_admin, admin_delegue,
// collaborateur_dealer, matched only when the boolean true), then one-time reads of reseau by uid,
// utilisateurs/{uid} and the employes collections by uid, then comptes_clients/{uid}. The first that
// applies decides and only that source is followed live; none when the followed document is gone.
// A claim of an administrator gives one profile and ends the stream. A failed read ends the stream with
// the error; a followed snapshot whose fields have the wrong types gives a passing error in place of its
// profile, and the next snapshot is converted again. Claims that cannot be read because the backend
// does not answer count as none. Both handles must outlive the stream.
Flux<std::optional<AppUserProfile>>
profilPourUtilisateur(BaseDocuments& base, AuthentificationCloud& auth, const QString& uid);
