#pragma once

#include <QList>
#include <QString>

#include "app/data/models/stock/app_repartition_lot.h"
#include "platform/values/nombre.h"

class Carte;

// Splits over a stock document's lots (short keys num_lot, emplacement_id, qte, date_exp, num_serie,
// numero_bl, read as stored) and par_emplacement, in their stored order. A location's lot-less
// quantity is its par_emplacement quantity less the qte of every lot entry at it, empty lots included.

// What can be taken: each lot above 0, then each location's lot-less quantity above 0.
QList<AppRepartitionLot> partsDisponibles(const Carte& stock);

// The split of quantite by the strategy ("fefo": earliest expiry first, undated lots last; "lifo":
// last stored lot first; anything else: stored order), lots first, then lot-less quantities. All or
// nothing: empty when the stock cannot cover quantite, or when quantite is 0 or less.
QList<AppRepartitionLot> suggererParts(const Carte& stock, Nombre quantite, const QString& strategie);

// The sum of the shares' quantities.
Nombre quantiteDesParts(const QList<AppRepartitionLot>& parts);
