/*
 * Wires the replay queue to the rest of the application: a table of handlers taken from the
 * repositories, the service that uses it, and the trigger that starts its runs. The trigger
 * watches the user and the shop, so a change of either evaluates it again, but it only listens to
 * the connection, whose changes are handled in place. A run starts only when a user and a shop are
 * both known.
 */
#include "app/core/sync/retry_queue_providers.h"

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/bon_commande_repository_provider.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/achats/bon_commande_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge_provider.h"

namespace
{

std::optional<QString> uidConnecte(const EtatAsync<std::optional<UtilisateurCloud>>& etat)
{
    // A state without a value and a value without a user both give nullopt, so callers have one
    // case to test.
    if (!etat.valeur() || !*etat.valeur())
        return std::nullopt;
    return (*etat.valeur())->uid;
}

} // namespace

const Provider<std::shared_ptr<const GestionnairesRejeu>> gestionnairesRejeuProvider =
    provider(QStringLiteral("gestionnairesRejeuProvider"), [](Ref& ref) {
        GestionnairesRejeu gestionnaires;
        const std::shared_ptr<BonCommandeRepository> bonsCommande = ref.watch(bonCommandeRepositoryProvider);
        // The handler holds its own reference to the repository, which therefore lives as long as
        // any copy of the table.
        gestionnaires.insert(TypeOperationEnAttente::creationBc, [bonsCommande](OperationRejouee operation) {
            return bonsCommande->rejouerCreationBc(std::move(operation));
        });
        const std::shared_ptr<VenteRepository> ventes = ref.watch(venteRepositoryProvider);
        gestionnaires.insert(TypeOperationEnAttente::creationVente, [ventes](OperationRejouee operation) {
            return ventes->rejouerCreationVente(std::move(operation));
        });
        return std::make_shared<const GestionnairesRejeu>(std::move(gestionnaires));
    });

const Provider<std::shared_ptr<RetryQueueService>> retryQueueServiceProvider =
    provider(QStringLiteral("retryQueueServiceProvider"), [](Ref& ref) {
        // The service receives its own copy of the handlers, so a new table reaches it only
        // through the new service built when a watched provider changes.
        auto service = std::make_shared<RetryQueueService>(
            ref.watch(appDatabaseProvider), contexteApplication().kit->stockage(),
            *ref.watch(horlogeProvider), *ref.watch(gestionnairesRejeuProvider));
        // Releasing the service is not enough to end it, since a run under way holds a reference
        // of its own: it has to be told to stop.
        ref.surLiberation([service]() { service->arreter(); });
        return service;
    });

const Provider<std::monostate> demarrerRejeuProvider =
    provider(QStringLiteral("demarrerRejeuProvider"), [](Ref& ref) {
        const std::optional<QString> uid = uidConnecte(ref.watch(authStateProvider));
        const std::optional<QString> boutique = ref.watch(activeBoutiqueIdProvider);
        // Shared so that the listener finds the last state again at its next call; it is read, not
        // watched, to keep connection changes from evaluating this provider again.
        auto enLigneAvant = std::make_shared<bool>(ref.read(estEnLigneProvider));
        ref.ecouter(estEnLigneProvider, [ref, enLigneAvant](bool enLigne) {
            const bool retour = enLigne && !*enLigneAvant;
            *enLigneAvant = enLigne;
            if (!retour)
                return;
            const std::optional<QString> uidActuel = uidConnecte(ref.read(authStateProvider));
            const std::optional<QString> boutiqueActive = ref.read(activeBoutiqueIdProvider);
            if (uidActuel && boutiqueActive)
                ref.read(retryQueueServiceProvider)->demarrer(*boutiqueActive, *uidActuel);
        });
        // A connection already up gives the listener no change to react to, so the first run is
        // started here.
        if (*enLigneAvant && uid && boutique)
            ref.read(retryQueueServiceProvider)->demarrer(*boutique, *uid);
        return std::monostate{};
    });
