/*
 * Compares each collaborator's discount rate with the shop's overall rate and groups the outliers
 * in one orange advice. It needs the right to see advice on collaborators, and is silent through
 * the 6th of the month.
 */
#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR8RemisesAnormales::evaluer(const ContexteDiagnostic& c) const
{
    if (!c.voirConseilsCollaborateurs || c.jourDuMois <= 6 || c.baseRemisesTotaleEnc <= 0)
        return {};
    const double tauxBoutique = c.remisesTotalesEnc / c.baseRemisesTotaleEnc;
    if (tauxBoutique <= 0)
        return {};
    QList<CollaborateurTauxRemise> actifs;
    for (const CollaborateurTauxRemise& col : c.collaborateurs) {
        if (col.nbVentes > 0)
            actifs.append(col);
    }
    // With a single active seller there is no colleague to compare with.
    if (actifs.size() < 2)
        return {};
    const double seuilExces = c.baseRemisesTotaleEnc * 0.01;
    QList<CollaborateurTauxRemise> anormaux;
    double impact = 0;
    for (const CollaborateurTauxRemise& col : actifs) {
        // The discounts beyond what the shop's rate would give on the same base. For a shop at 3
        // %, 20 000 on a base of 200 000 exceeds the expected 6 000 by 14 000.
        const double exces = col.remisesEnc - col.baseEnc * tauxBoutique;
        // The three tests work together: the rate must be over double, the sales numerous enough,
        // and the excess at least 1 % of the shop's base, so that small amounts raise no advice.
        if (col.tauxRemise() > 2 * tauxBoutique && col.nbVentes >= 20 && exces >= seuilExces) {
            anormaux.append(col);
            impact += exces;
        }
    }
    if (anormaux.isEmpty())
        return {};
    const QString message =
        anormaux.size() == 1
            ? QStringLiteral("Le taux de remise de %1 (%2 %) est nettement supérieur à la moyenne de la "
                             "boutique (%3 %). "
                             "Vérifie que ces remises sont justifiées.")
                  .arg(anormaux.front().nom, pourcentageDiagnostic(anormaux.front().tauxRemise()),
                       pourcentageDiagnostic(tauxBoutique))
            : QStringLiteral(
                  "%1 collaborateurs accordent nettement plus de remises que la moyenne de la boutique.")
                  .arg(anormaux.size());
    return {{GraviteDiagnostic::orange, QStringLiteral("Remises anormales"), message, impact,
             QStringLiteral("/finance/analyse")}};
}
