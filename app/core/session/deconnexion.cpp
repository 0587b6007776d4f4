/*
 * Both objects are read from the container before the wait, so the resumed coroutine uses its own
 * shared pointers and looks up no provider; an exception from deconnecter skips executer.
 */
#include "app/core/session/deconnexion.h"

#include "app/core/providers/auth_service_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/auth_service.h"
#include "app/core/session/reinitialisation_session.h"

QCoro::Task<> deconnecterProprement(Conteneur& conteneur)
{
    const std::shared_ptr<ReinitialisationSession> reinitialisation =
        conteneur.lire(reinitialisationSessionProvider);
    conteneur.invalider(currentUserProfileProvider);
    const std::shared_ptr<AuthService> auth = conteneur.lire(authServiceProvider);
    co_await auth->deconnecter();
    reinitialisation->executer();
}
