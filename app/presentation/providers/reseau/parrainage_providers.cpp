/*
 * Supplies the sponsorship repository, built from the database and the functions client, and a
 * live shop document for each shop id. The document stream goes through the repository provider,
 * so both follow a change of database.
 */
#include "app/presentation/providers/reseau/parrainage_providers.h"

#include "app/data/repositories/reseau/parrainage_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/kit_cloud.h"

const Provider<std::shared_ptr<ParrainageRepository>> parrainageRepositoryProvider =
    provider(QStringLiteral("parrainageRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ParrainageRepository>(*ref.watch(firestoreProvider),
                                                      contexteApplication().kit->fonctions());
    });

const Famille<ProviderFlux<std::optional<DocumentSnapshotAdapter>>, QString> parrainageBoutiqueProvider =
    familleFlux<QString>(
        QStringLiteral("parrainageBoutiqueProvider"),
        [](Ref& ref, const QString& boutiqueId) {
            // Each boutiqueId is a separate member of the family, with its own subscription.
            return ref.watch(parrainageRepositoryProvider)->ecouterBoutique(boutiqueId);
        },
        OptionsProvider{.liberationAuto = true});
