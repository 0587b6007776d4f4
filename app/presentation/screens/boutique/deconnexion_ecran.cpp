/*
 * Signs the user out, waits a short delay on the injected clock, then goes to the login route; a
 * failed sign-out shows an error bar and leaves the route unchanged.
 */
#include "app/presentation/screens/boutique/deconnexion_ecran.h"

#include <chrono>
#include <exception>

#include "app/core/session/deconnexion.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"

QCoro::Task<> deconnecterPuisAllerConnexion(QPointer<Conteneur> conteneur, QPointer<QWidget> ecran)
{
    if (!conteneur)
        co_return;
    QString echec;
    try {
        co_await deconnecterProprement(*conteneur);
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    if (!echec.isEmpty()) {
        if (ecran)
            afficherMessage(ecran, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
        co_return;
    }
    if (!conteneur)
        co_return;
    co_await conteneur->lire(horlogeProvider)->attendre(std::chrono::milliseconds(delaiApresDeconnexionMs));
    // The container or the screen may be destroyed during a wait, so each is tested again before
    // use; without the screen no navigation happens.
    if (conteneur && ecran)
        conteneur->lire(appRouterProvider)->go(QStringLiteral("/login"));
}
