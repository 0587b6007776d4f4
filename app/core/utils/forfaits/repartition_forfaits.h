#pragma once

#include <QList>

#include "app/data/models/forfaits/app_forfait.h"

struct BoutiqueCiblable;

// The plans offered to a shop, in the input order, and how many active, non-freemium plans its
// targeting holds back.
struct RepartitionForfaits {
    QList<AppForfait> proposes;
    int retenus = 0;
};

// Inactive and freemium plans are neither offered nor counted.
RepartitionForfaits repartirForfaitsProposables(const QList<AppForfait>& forfaits,
                                                const BoutiqueCiblable& boutique);
