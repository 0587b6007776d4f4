#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/forfaits/app_forfait.h"
#include "app/data/models/forfaits/choix_ciblage.h"
#include "app/data/models/reference/app_secteur_activite.h"
#include "platform/economie/eligibilite_forfait.h"
#include "platform/state/conteneur.h"

class BoutiquesCiblageSource;
class ForfaitRepository;

// The catalogue repository over firestoreProvider, rebuilt with it.
extern const Provider<std::shared_ptr<ForfaitRepository>> forfaitRepositoryProvider;
// The shops as the targeting editor looks them up, over firestoreProvider.
extern const Provider<std::shared_ptr<BoutiquesCiblageSource>> boutiquesCiblageSourceProvider;
// The network's active dealers, live, from at most 200 dealer documents; never released.
extern const ProviderFlux<DealersCiblage> dealersCiblageProvider;
// Every activity sector, inactive ones included, live; never released.
extern const ProviderFlux<QList<AppSecteurActivite>> secteursCiblageProvider;
// Every plan, live, in the backend's order.
extern const ProviderFlux<QList<AppForfait>> forfaitsListeProvider;
// Every add-on, live, in the backend's order.
extern const ProviderFlux<QList<AppAddonForfait>> addonsListeProvider;
// The shop as targeting sees it, live; none while its document does not exist.
extern const Famille<ProviderFlux<std::optional<BoutiqueCiblable>>, QString> boutiqueCiblableProvider;
// The plans offered to the shop: the plans' error first, then the shop's; loading while either has no
// value; an empty list for a deleted shop. None of these providers is released when unwatched.
extern const Famille<Provider<EtatAsync<QList<AppForfait>>>, QString> forfaitsEligiblesProvider;
