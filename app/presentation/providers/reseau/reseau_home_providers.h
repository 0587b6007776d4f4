#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/data/models/reseau/app_mouvements_reseau.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "platform/state/conteneur.h"

// The network home's live sources, for the actor id given; each released when unwatched.
extern const Famille<ProviderFlux<std::optional<AppActeurReseau>>, QString> profilReseauProvider;
extern const Famille<ProviderFlux<QList<AppActeurReseau>>, QString> enfantsDirectsProvider;
extern const Famille<ProviderFlux<QList<AppBoutiqueRecherchee>>, QString> boutiquesParraineesProvider;
extern const Famille<ProviderFlux<QList<AppMouvementWallet>>, QString> mouvementsWalletReseauProvider;
extern const Famille<ProviderFlux<QList<AppMouvementCreditTalvoReseau>>, QString>
    mouvementsCreditsReseauProvider;
// The withdrawal and transfer fee rules of config/reseau, live; released when unwatched.
extern const ProviderFlux<FraisReseau> fraisReseauProvider;
