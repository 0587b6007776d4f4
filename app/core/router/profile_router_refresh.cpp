/*
 * Merges bursts of profile and authentication changes into one change() signal per pass of the
 * event loop.
 */
#include "app/core/router/profile_router_refresh.h"

#include <QTimer>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/sources/session_providers.h"

ProfileRouterRefresh::ProfileRouterRefresh(Conteneur& conteneur, QObject* parent)
    : QObject(parent)
    , _authSub(conteneur.ecouter(currentUserProfileProvider,
                                 [this](const EtatAsync<std::optional<AppUserProfile>>&) { signaler(); }))
    , m_etatAuthentification(conteneur.ecouter(
          authStateProvider, [this](const EtatAsync<std::optional<UtilisateurCloud>>&) { signaler(); }))
{
}

void ProfileRouterRefresh::signaler()
{
    if (m_planifie) {
        return;
    }
    m_planifie = true;
    // With this as context, the pending shot is dropped if the object is destroyed first. Clearing
    // the flag before emitting lets a change raised by a slot schedule another signal.
    QTimer::singleShot(0, this, [this] {
        m_planifie = false;
        emit change();
    });
}
