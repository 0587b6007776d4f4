/*
 * Launches the authentication client's sign-out as a detached task and returns without waiting for
 * its end; exceptions stop inside the coroutine, so the caller learns nothing of the outcome.
 */
#include "app/presentation/screens/recrutement/deconnexion_directe.h"

#include "app/data/sources/session_providers.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"

namespace
{
QCoro::Task<> deconnecter(AuthentificationCloud* auth)
{
    try {
        co_await auth->deconnecter();
    } catch (...) {
        // Not reported: the screen stays until the authentication state changes.
    }
}
} // namespace

void deconnecterDirectement(Conteneur& conteneur)
{
    lancerDetache(deconnecter(conteneur.lire(firebaseAuthProvider)), &conteneur);
}
