/*
 * Compares each charge category with its three-month average and can give several advices, one per
 * category, in input order.
 */
#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR4HausseCharges::evaluer(const ContexteDiagnostic& c) const
{
    QList<ConseilDiagnostic> conseils;
    for (const ChargeCategoriePeriode& charge : c.chargesParCategorie) {
        if (!charge.moyenne3MoisEnc || *charge.moyenne3MoisEnc <= 0)
            continue;
        const double moyenne = *charge.moyenne3MoisEnc;
        const double hausse = charge.montantMoisEnc - moyenne;
        // Both limits must be met. A rise from 100 000 to 130 000 is 30 %; it passes if last
        // month's turnover was 2 000 000 (floor 20 000), not 4 000 000 (floor 40 000).
        if (hausse / moyenne < 0.2 || hausse < c.caMoisPrecedentEnc * 0.01)
            continue;
        conseils.append(
            {GraviteDiagnostic::orange, QStringLiteral("Hausse des charges « %1 »").arg(charge.categorie),
             QStringLiteral("Tes charges « %1 » ont augmenté de %2 % par rapport à ta moyenne (%3 de plus).")
                 .arg(charge.categorie, pourcentageDiagnostic(hausse / moyenne), entierDiagnostic(hausse)),
             hausse, QStringLiteral("/charges")});
    }
    return conseils;
}
