#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/clients/app_client.h"
#include "app/data/models/clients/app_remboursement_creance.h"
#include "platform/state/conteneur.h"

// The backend streams the receivables screens follow, released when unwatched.
// The shop's clients whose receivable is above 0, by shop id.
extern const Famille<ProviderFlux<QList<AppClient>>, QString> clientsAvecCreanceProvider;
// One client file, by shop id + "/" + client id; none while it does not exist.
extern const Famille<ProviderFlux<std::optional<AppClient>>, QString> ficheClientProvider;
// One client's repayments, by shop id + "/" + client id.
extern const Famille<ProviderFlux<QList<AppRemboursementCreance>>, QString> remboursementsCreanceProvider;
