/*
 * Sorts countries by name and picks the list to offer, falling back on the built-in starting
 * countries.
 */
#include "app/domain/pays/liste_pays.h"

#include <algorithm>

#include "app/domain/entities/app_pays.h"
#include "app/domain/pays/pays_depart.h"

QList<AppPays> trierPaysParNom(QList<AppPays> pays)
{
    // A stable sort keeps countries whose lower-cased names are equal in their incoming order.
    std::stable_sort(pays.begin(), pays.end(),
                     [](const AppPays& a, const AppPays& b) { return a.nom.toLower() < b.nom.toLower(); });
    return pays;
}

QList<AppPays> paysActifsOuRepli(const std::optional<QList<AppPays>>& pays)
{
    QList<AppPays> actifs;
    if (pays) {
        for (const AppPays& p : *pays) {
            if (p.actif)
                actifs.append(p);
        }
    }
    // A missing list, an empty one and one with only inactive countries all end here.
    if (actifs.isEmpty())
        return paysDepartEnAppPays();
    return trierPaysParNom(std::move(actifs));
}
