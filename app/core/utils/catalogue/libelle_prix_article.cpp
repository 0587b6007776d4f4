/*
 * Chooses the amount, the decimals and the suffix of an article's price from the shop's VAT
 * settings first, then from the article's own.
 */
#include "app/core/utils/catalogue/libelle_prix_article.h"

#include "app/data/local/tables/articles_table.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/domain/finance/calcul_tva.h"

QString libellePrixArticle(const ArticlesTableData& article, const AppConfigTva& config, int decimales)
{
    if (!config.tvaActive)
        return QString::number(article.prixVenteHt, 'f', 0) + QStringLiteral(" (prix fixé)");
    if (!config.modeTtc())
        return QString::number(article.prixVenteHt, 'f', decimales) + QStringLiteral(" HT");
    double ttc = article.prixVenteHt;
    // A stored TTC price wins even for an article not subject to VAT; the computation is only a
    // fallback.
    if (article.prixVenteTtc)
        ttc = *article.prixVenteTtc;
    else if (article.tvaActive && tauxTvaValide(article.tva))
        ttc = calculerTva(decimales, QStringLiteral("ht"), article.prixVenteHt, article.tva).ttc;
    return QString::number(ttc, 'f', decimales) + QStringLiteral(" TTC");
}
