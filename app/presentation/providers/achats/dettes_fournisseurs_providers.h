#pragma once

#include <QList>
#include <QString>

#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/achats/app_reception.h"
#include "app/data/models/achats/app_remboursement_dette.h"
#include "platform/state/conteneur.h"
#include "platform/values/montant_mineur.h"

// The backend streams the supplier-debt screens follow, released when unwatched.
// The shop's suppliers, by shop id.
extern const Famille<ProviderFlux<QList<AppFournisseur>>, QString> fournisseursBoutiqueProvider;
// The shop's receptions, by shop id.
extern const Famille<ProviderFlux<QList<AppReception>>, QString> receptionsBoutiqueProvider;
// One supplier's repayments, by shop id + "/" + supplier id.
extern const Famille<ProviderFlux<QList<AppRemboursementDette>>, QString> remboursementsDetteProvider;

// An amount rounded to a whole number, halves away from zero, as bare digits.
QString texteMontantArrondi(MontantMineur montant);
// d/M/yyyy without leading zeros.
QString texteDateCourte(const QDateTime& date);
