/*
 * Reports articles with a negative margin, always in red and from the first day of the month. One
 * article gets a message with its average loss per unit; several share a message with their total
 * loss. The impact is the total in both cases.
 */
#include <cmath>

#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR3ArticlesPerte::evaluer(const ContexteDiagnostic& c) const
{
    QList<ArticlePerteMois> articles;
    double somme = 0;
    for (const ArticlePerteMois& a : c.articlesEnPerte) {
        // Checked again here, so an entry with a margin of 0 or more is ignored.
        if (a.margeEnc < 0) {
            articles.append(a);
            somme += a.margeEnc;
        }
    }
    if (articles.isEmpty())
        return {};
    const double total = std::abs(somme);
    if (articles.size() == 1) {
        const ArticlePerteMois& a = articles.front();
        // Nothing sold: the whole loss, as for one unit.
        const double parUnite = a.qte != 0 ? std::abs(a.margeEnc / a.qte) : total;
        return {{GraviteDiagnostic::rouge, QStringLiteral("Article vendu à perte"),
                 QStringLiteral("Tu perds en moyenne %1 à chaque « %2 » vendu (%3 ventes ce mois).")
                     .arg(entierDiagnostic(parUnite), a.nom, entierDiagnostic(a.qte)),
                 total, QStringLiteral("/finance/analyse")}};
    }
    return {{GraviteDiagnostic::rouge, QStringLiteral("Articles vendus à perte"),
             QStringLiteral("Tu vends %1 articles à perte ce mois, pour une perte totale de %2.")
                 .arg(articles.size())
                 .arg(entierDiagnostic(total)),
             total, QStringLiteral("/finance/analyse")}};
}
