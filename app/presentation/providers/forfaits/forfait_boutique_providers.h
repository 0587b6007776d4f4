#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/forfaits/app_forfait_boutique.h"
#include "app/data/models/forfaits/app_mouvements_boutique.h"
#include "platform/economie/app_config_frais.h"
#include "platform/state/conteneur.h"

// A shop's own plan and wallet, live, for the shop given; each released when unwatched.
extern const Famille<ProviderFlux<std::optional<AppForfaitBoutique>>, QString> forfaitBoutiqueProvider;
extern const Famille<ProviderFlux<Nombre>, QString> walletBoutiqueProvider;
extern const Famille<ProviderFlux<QList<AppMouvementCreditTalvo>>, QString> mouvementsCreditsBoutiqueProvider;
extern const Famille<ProviderFlux<QList<AppMouvementWalletBoutique>>, QString>
    mouvementsWalletBoutiqueProvider;
// The withdrawal fee rule and the conversion bonus rule of config/reseau, live; released when unwatched.
extern const ProviderFlux<AppConfigFrais> fraisRetraitWalletProvider;
extern const ProviderFlux<AppConfigFrais> bonusConversionWalletProvider;
