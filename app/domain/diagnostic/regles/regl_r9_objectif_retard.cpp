/*
 * Compares each active objective's percentage with the elapsed share of the month and turns a lag
 * of 15 points or more into one advice.
 */
#include <algorithm>

#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR9ObjectifRetard::evaluer(const ContexteDiagnostic& c) const
{
    // Nothing is reported during the first six days of the month.
    if (c.jourDuMois < 7)
        return {};
    const double pctMois = static_cast<double>(c.jourDuMois) / c.joursDansMois * 100;
    QList<ConseilDiagnostic> conseils;
    for (const ObjectifActifPeriode& o : c.objectifsActifs) {
        const double ecart = pctMois - o.pourcentage;
        // On day 15 of 30, pctMois is 50: an objective at 36 % is skipped, one at 35 % gives
        // orange and one at 20 % gives rouge.
        if (ecart < 15)
            continue;
        // The impact is the amount still to achieve, held at 0 or more; it ranks advice of equal
        // gravity.
        conseils.append(
            {ecart >= 30 ? GraviteDiagnostic::rouge : GraviteDiagnostic::orange,
             QStringLiteral("Objectif « %1 » en retard").arg(o.libelle),
             QStringLiteral("Tu es à %1 % de ton objectif « %2 » alors que %3 % du mois est passé.")
                 .arg(entierDiagnostic(o.pourcentage), o.libelle, entierDiagnostic(pctMois)),
             std::max(0.0, o.objectif - o.realise), QStringLiteral("/objectifs")});
    }
    return conseils;
}
