/*
 * Sums the dormant articles into one advice, whose impact is the value of the stock they tie up.
 */
#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR5StockDormant::evaluer(const ContexteDiagnostic& c) const
{
    int n = 0;
    double valeur = 0;
    bool ancien = false;
    for (const ArticleDormant& a : c.articlesDormants) {
        // Repeats the limit of calculerArticlesDormants, so the rule holds whatever list the
        // context carries.
        if (a.joursSansSortie <= 90)
            continue;
        ++n;
        valeur += a.valeurEnc;
        // One article beyond 180 days is enough to turn the whole advice red.
        ancien = ancien || a.joursSansSortie > 180;
    }
    if (n == 0)
        return {};
    return {
        {ancien ? GraviteDiagnostic::rouge : GraviteDiagnostic::orange, QStringLiteral("Stock dormant"),
         QStringLiteral(
             "%1 sont bloqués dans %2 articles sans sortie depuis plus de 90 jours. Pense à une promotion "
             "ou à un déstockage.")
             .arg(entierDiagnostic(valeur))
             .arg(n),
         valeur, QStringLiteral("/articles-dormants")}};
}
