/*
 * Feeds the plan catalogue and its targeting editor, and works out which plans a shop may be
 * offered. Repositories sit at the bottom over the watched database handle, live streams go
 * through them or query the database directly, and forfaitsEligiblesProvider combines the plan
 * list with one shop's stream. Its result is recomputed when either input changes. No provider
 * here asks for automatic release, so an opened stream outlives its last view.
 */
#include "app/presentation/providers/forfaits/forfaits_providers.h"

#include "app/core/utils/forfaits/repartition_forfaits.h"
#include "app/data/repositories/forfaits/boutiques_ciblage_source.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/data/repositories/reference/secteur_activite_repository.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/reference/secteur_activite_repository_provider.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"

const Provider<std::shared_ptr<ForfaitRepository>> forfaitRepositoryProvider =
    provider(QStringLiteral("forfaitRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ForfaitRepository>(*ref.watch(firestoreProvider),
                                                   contexteApplication().kit->fonctions());
    });

const Provider<std::shared_ptr<BoutiquesCiblageSource>> boutiquesCiblageSourceProvider =
    provider(QStringLiteral("boutiquesCiblageSourceProvider"), [](Ref& ref) {
        return std::make_shared<BoutiquesCiblageSource>(*ref.watch(firestoreProvider));
    });

const ProviderFlux<DealersCiblage> dealersCiblageProvider =
    providerFlux(QStringLiteral("dealersCiblageProvider"), [](Ref& ref) {
        // Serves twice: it caps the query, and it is handed to depuisDocuments so that the
        // conversion knows the cap the documents were fetched under. Keep both uses on this one
        // constant.
        constexpr int limite = 200;
        BaseDocuments* documents = ref.watch(firestoreProvider);
        const RequeteCloud requete = RequeteCloud(documents->collection(QStringLiteral("reseau")))
                                         .filtrer(QStringLiteral("statut_cycle_vie"), OperateurFiltre::Egal,
                                                  Valeur(QStringLiteral("dealer")))
                                         .limiter(limite);
        return convertirFlux(documents->ecouter(requete), [](const InstantaneRequete& resultat) {
            return DealersCiblage::depuisDocuments(resultat.documents, limite);
        });
    });

const ProviderFlux<QList<AppSecteurActivite>> secteursCiblageProvider =
    providerFlux(QStringLiteral("secteursCiblageProvider"),
                 [](Ref& ref) { return ref.watch(secteurActiviteRepositoryProvider)->ecouterSecteurs(); });

const ProviderFlux<QList<AppForfait>> forfaitsListeProvider =
    providerFlux(QStringLiteral("forfaitsListeProvider"),
                 [](Ref& ref) { return ref.watch(forfaitRepositoryProvider)->ecouterForfaits(); });

const ProviderFlux<QList<AppAddonForfait>> addonsListeProvider =
    providerFlux(QStringLiteral("addonsListeProvider"),
                 [](Ref& ref) { return ref.watch(forfaitRepositoryProvider)->ecouterAddons(); });

const Famille<ProviderFlux<std::optional<BoutiqueCiblable>>, QString> boutiqueCiblableProvider =
    familleFlux<QString>(QStringLiteral("boutiqueCiblableProvider"), [](Ref& ref, const QString& boutiqueId) {
        // The shop is followed through its own document, so an edit to it reaches the eligibility
        // computation without a reload.
        BaseDocuments* documents = ref.watch(firestoreProvider);
        return convertirFlux(
            documents->ecouter(documents->document(QStringLiteral("boutiques/") + boutiqueId)),
            [](const InstantaneDocument& d) {
                // A missing document is emitted as a value, not as an error, which lets the
                // eligibility provider tell a shop that does not exist from one still loading.
                if (!d.existe())
                    return std::optional<BoutiqueCiblable>();
                return std::optional<BoutiqueCiblable>(BoutiqueCiblable::depuisDonnees(d.id(), &d.donnees()));
            });
    });

const Famille<Provider<EtatAsync<QList<AppForfait>>>, QString> forfaitsEligiblesProvider =
    famille<QString>(QStringLiteral("forfaitsEligiblesProvider"), [](Ref& ref, const QString& boutiqueId) {
        using Etat = EtatAsync<QList<AppForfait>>;
        const EtatAsync<QList<AppForfait>> forfaits = ref.watch(forfaitsListeProvider);
        const EtatAsync<std::optional<BoutiqueCiblable>> boutique =
            ref.watch(boutiqueCiblableProvider(boutiqueId));
        // Errors are tested before loading, so a failed plan list is reported even while the shop
        // is still loading. If both failed, the plans' error is the one returned.
        if (forfaits.aErreur())
            return Etat::erreur(forfaits.exception());
        if (boutique.aErreur())
            return Etat::erreur(boutique.exception());
        // Having a value is not enough: while either side is loading again, the result goes back
        // to loading even if an earlier value is still held.
        if (!forfaits.aDonnee() || !boutique.aDonnee() || forfaits.enChargement() || boutique.enChargement())
            return Etat::chargement();
        // Two levels of absence meet here: the async value was checked above, and the optional
        // inside it is none when the shop's document does not exist.
        if (!*boutique.valeur())
            return Etat::donnee({});
        // The double dereference is valid only after the two checks above. Of the split made by
        // repartirForfaitsProposables, only the offered plans are passed on.
        return Etat::donnee(repartirForfaitsProposables(*forfaits.valeur(), **boutique.valeur()).proposes);
    });
