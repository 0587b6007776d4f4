/*
 * Compares the month's losses with its turnover and gives one advice, whose impact is the amount
 * lost.
 */
#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR10PertesElevees::evaluer(const ContexteDiagnostic& c) const
{
    const double pertes = c.pertesMois.valeurEnc;
    // Silent through the 6th of the month; a positive turnover also keeps the division below
    // valid.
    if (c.jourDuMois <= 6 || c.caMoisEnc <= 0 || pertes <= 0)
        return {};
    const double ratio = pertes / c.caMoisEnc;
    // Losses of 20 000 on 1 000 000 give 0.02, orange; 40 000 give 0.04, red.
    if (ratio <= 0.015)
        return {};
    return {{ratio > 0.03 ? GraviteDiagnostic::rouge : GraviteDiagnostic::orange,
             QStringLiteral("Pertes élevées"),
             QStringLiteral(
                 "Tes pertes (casse, péremption, écarts d'inventaire) représentent %1 ce mois-ci, soit %2 % "
                 "de tes ventes. La moyenne du commerce est d'environ 1,6 %.")
                 .arg(entierDiagnostic(pertes), pourcentageDiagnostic(ratio)),
             pertes, QStringLiteral("/pertes")}};
}
