/*
 * Looks among the class A articles for those whose margin rate is under half the shop's average,
 * and groups them in one orange advice. The message names the article when there is one, and gives
 * the count otherwise.
 */
#include <QSet>

#include "app/domain/diagnostic/regles/regles_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

QList<ConseilDiagnostic> ReglR2VolumeFaibleMarge::evaluer(const ContexteDiagnostic& c) const
{
    if (c.jourDuMois <= 6 || c.caMoisEnc <= 0 || c.margeTotaleEnc <= 0)
        return {};
    const double tauxMoyen = c.margeTotaleEnc / c.caMoisEnc;
    if (tauxMoyen <= 0)
        return {};
    // Articles sold at a loss are left out here, since ReglR3ArticlesPerte advises on them.
    QSet<QString> enPerte;
    for (const ArticlePerteMois& a : c.articlesEnPerte)
        enPerte.insert(a.articleId);
    QList<ArticleClasseA> candidats;
    for (const ArticleClasseA& a : c.articlesClasseA) {
        if (!enPerte.contains(a.articleId) && a.tauxMarge() < tauxMoyen * 0.5)
            candidats.append(a);
    }
    if (candidats.isEmpty())
        return {};
    // The impact is the margin the articles would add at the average rate. With an average of 0.3,
    // an article at 0.1 is under 0.15; on a turnover of 200 000 it adds 200 000 × 0.2 = 40 000.
    double impact = 0;
    for (const ArticleClasseA& a : candidats)
        impact += a.caEnc * (tauxMoyen - a.tauxMarge());
    // partCa is already a percentage and is printed as a number, while tauxMarge is a ratio and
    // goes through pourcentageDiagnostic.
    const QString message =
        candidats.size() == 1
            ? QStringLiteral(
                  "« %1 » représente %2 % de tes ventes mais seulement %3 % de ta marge. Revois son prix ou "
                  "négocie avec ton fournisseur.")
                  .arg(candidats.front().nom, entierDiagnostic(candidats.front().partCa),
                       pourcentageDiagnostic(candidats.front().tauxMarge()))
            : QStringLiteral(
                  "%1 articles représentent une grande part de tes ventes mais une marge très faible. Revois "
                  "leurs prix ou négocie avec tes fournisseurs.")
                  .arg(candidats.size());
    return {{GraviteDiagnostic::orange, QStringLiteral("Fort volume, faible marge"), message, impact,
             QStringLiteral("/finance/analyse")}};
}
