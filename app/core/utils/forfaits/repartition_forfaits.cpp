#include "app/core/utils/forfaits/repartition_forfaits.h"

#include "platform/economie/eligibilite_forfait.h"

RepartitionForfaits repartirForfaitsProposables(const QList<AppForfait>& forfaits,
                                                const BoutiqueCiblable& boutique)
{
    RepartitionForfaits r;
    for (const AppForfait& f : forfaits) {
        if (!f.estActif() || f.estFreemium)
            continue;
        if (evaluerEligibiliteForfait(boutique, f.ciblage, false).eligible)
            r.proposes.append(f);
        else
            ++r.retenus;
    }
    return r;
}
