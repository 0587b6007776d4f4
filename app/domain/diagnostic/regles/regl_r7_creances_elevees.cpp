/*
 * Expresses what customers owe as days of average sales, and advises above 15 days.
 */
#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR7CreancesElevees::evaluer(const ContexteDiagnostic& c) const
{
    if (c.creancesEnc <= 0 || c.ca30JoursEnc <= 0)
        return {};
    // 600 000 owed with 900 000 sold in 30 days is 600 000 / 30 000 = 20 days, orange; red starts
    // above 30.
    const double jours = c.creancesEnc / (c.ca30JoursEnc / 30);
    if (jours <= 15)
        return {};
    return {
        {jours > 30 ? GraviteDiagnostic::rouge : GraviteDiagnostic::orange,
         QStringLiteral("Créances clients élevées"),
         QStringLiteral(
             "Tes clients te doivent %1, soit l'équivalent de %2 jours de ventes. Relance en priorité les "
             "plus gros montants.")
             .arg(entierDiagnostic(c.creancesEnc), entierDiagnostic(jours)),
         c.creancesEnc, QStringLiteral("/creances")}};
}
