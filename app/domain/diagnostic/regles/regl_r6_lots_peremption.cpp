/*
 * Groups the lots near expiry into one advice, whose impact is their total value.
 */
#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR6LotsPeremption::evaluer(const ContexteDiagnostic& c) const
{
    int n = 0;
    int urgents = 0;
    double valeur = 0;
    for (const LotProchePeremption& lot : c.lotsProchesPeremption) {
        if (lot.joursRestants > 30)
            continue;
        ++n;
        valeur += lot.valeurEnc;
        // Expired lots have a negative count and are urgent too. Lots at 20, 7 and -2 days give 3
        // lots, 2 of them urgent, and a single urgent lot makes the advice red.
        if (lot.joursRestants <= 7)
            ++urgents;
    }
    if (n == 0)
        return {};
    return {{urgents >= 1 ? GraviteDiagnostic::rouge : GraviteDiagnostic::orange,
             QStringLiteral("Lots proches de la péremption"),
             QStringLiteral("%1 lots expirent bientôt (valeur %2), dont %3 dans moins de 7 jours.")
                 .arg(n)
                 .arg(entierDiagnostic(valeur))
                 .arg(urgents),
             valeur, QStringLiteral("/lots-peremption")}};
}
