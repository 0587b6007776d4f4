/*
 * Gives at most one green encouragement, with no wait at the start of the month. Reaching the
 * break-even point takes precedence over progress on last month.
 */
#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR11Encouragement::evaluer(const ContexteDiagnostic& c) const
{
    const QString route = QStringLiteral("/finance/analyse");
    // Without a date the message cannot be written, so the progress test gets its chance.
    if (c.seuilAtteint && c.dateSeuil)
        return {{GraviteDiagnostic::vert, QStringLiteral("Point de rentabilité atteint"),
                 QStringLiteral("Bravo ! Point de rentabilité atteint le %1.")
                     .arg(c.dateSeuil->toString(QStringLiteral("dd/MM"))),
                 0, route}};
    if (c.caMoisPrecedentEnc <= 0)
        return {};
    // 1 150 000 against 1 000 000 gives 1.15, shown as an increase of 0.15.
    const double ratio = c.caMoisEnc / c.caMoisPrecedentEnc;
    if (ratio < 1.1)
        return {};
    return {{GraviteDiagnostic::vert, QStringLiteral("Belle progression"),
             QStringLiteral("Bravo ! Tu vends %1 % de plus que le mois dernier à la même date.")
                 .arg(pourcentageDiagnostic(ratio - 1)),
             0, route}};
}
