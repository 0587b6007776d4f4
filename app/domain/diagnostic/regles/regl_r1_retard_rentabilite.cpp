/*
 * Compares the month's turnover with the share of the break-even turnover due by today, spread
 * evenly over the days.
 */
#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR1RetardRentabilite::evaluer(const ContexteDiagnostic& c) const
{
    if (c.jourDuMois <= 6 || !c.seuilEnc || *c.seuilEnc <= 0 || c.seuilAtteint)
        return {};
    // For 3 000 000 on day 10 of 30, 1 000 000 is due; a turnover of 800 000 gives 0.8, orange.
    const double attendu = *c.seuilEnc * c.jourDuMois / c.joursDansMois;
    if (attendu <= 0)
        return {};
    const double ratio = c.caMoisEnc / attendu;
    if (ratio >= 0.9)
        return {};
    // Measured against the full threshold, not today's share: 2 200 000 in that example.
    const double manque = *c.seuilEnc - c.caMoisEnc;
    return {{ratio >= 0.7 ? GraviteDiagnostic::orange : GraviteDiagnostic::rouge,
             QStringLiteral("Retard sur le point de rentabilité"),
             QStringLiteral(
                 "À ce stade du mois, tu es à %1 % de ce que tu devrais avoir vendu. Il te manque %2 pour "
                 "atteindre ton point de rentabilité.")
                 .arg(pourcentageDiagnostic(ratio), entierDiagnostic(manque)),
             manque, QStringLiteral("/finance/analyse")}};
}
