/*
 * Assembles the router: the route table, the redirect rule, the unknown-location page, the shop
 * gate and the refresh signal. The redirect and the gate use the container, not the Ref, so the
 * router gains no dependencies.
 */
#include "app/presentation/providers/shell/app_router_provider.h"

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/router/profile_router_refresh.h"
#include "app/core/router/redirection.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/router/app_routes.h"
#include "app/presentation/screens/boutique/active_boutique_gate.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"

const Provider<std::shared_ptr<Routeur>> appRouterProvider =
    provider(QStringLiteral("appRouterProvider"), [](Ref& ref) {
        // The lambdas keep this address and run after the builder has returned, so the container
        // must outlive the router.
        Conteneur* conteneur = &ref.conteneur();
        auto redirection = [conteneur](const EtatNavigation& etat) {
            // Read afresh at each navigation, so a sign-out counts at the next evaluation.
            const bool connecte = conteneur->lire(firebaseAuthProvider)->utilisateurActuel().has_value();
            return redirectionPour(etat.emplacement, connecte, conteneur->lire(currentUserProfileProvider));
        };
        auto routeur =
            std::make_shared<Routeur>(routesPour(*conteneur), emplacementInitialApplication, redirection);
        routeur->definirPageInconnue(cadreEmplacement);
        routeur->definirEnveloppePortail([conteneur](QWidget* ecran, const EtatNavigation&) {
            return new ActiveBoutiqueGate(*conteneur, ecran);
        });
        // Gets the raw pointer, which adds no share in the router's ownership.
        auto* rafraichissement = new ProfileRouterRefresh(*conteneur, routeur.get());
        routeur->rafraichirSur(rafraichissement, &ProfileRouterRefresh::change);
        return routeur;
    });
