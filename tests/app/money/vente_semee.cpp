/*
 * Builds a sale document from its index alone, so that the same arguments give the same data on
 * each run. Remainders of the index spread the variants over the sales; nombreArticles must not be
 * zero, since it is a divisor.
 */
#include "tests/app/money/vente_semee.h"

#include "platform/values/horodatage.h"

Carte venteSemee(int i, const QDateTime& date, int nombreArticles)
{
    const QString article = QStringLiteral("a%1").arg(i % nombreArticles);
    // Steps through the articles at another pace than the first line: with 10 articles, sale 2 has
    // a2 and a7. Both lines can still meet on one article, as sale 1 does with 9 articles (a1
    // twice).
    const QString autre = QStringLiteral("a%1").arg((i * 7 + 3) % nombreArticles);
    return Carte{
        {"statut", "validee"},
        {"date", Horodatage::depuisQDateTime(date)},
        {"employe_id", i % 3 == 0 ? "e1" : "e2"},
        {"mode_prix", "ht"},
        {"remise_globale_enc", i % 10 == 0 ? 100 : 0},
        {"paiements", Liste{Carte{{"mode", i % 2 == 0 ? "especes" : "mobile_money"}, {"montant", 2400}}}},
        {"lignes", Liste{Carte{{"article_id", article},
                               {"nom_article", QStringLiteral("Article ") + article},
                               {"categorie_id", QStringLiteral("c%1").arg(i % 5)},
                               {"type", "physique"},
                               {"prix_unitaire", 1000},
                               {"qte", 2},
                               {"prf_enc", i % 50 == 0 ? 1200 : 600}},
                         Carte{{"article_id", autre},
                               {"nom_article", QStringLiteral("Article ") + autre},
                               {"type", "physique"},
                               {"prix_unitaire", 500},
                               {"qte", 1},
                               {"prf_enc", 300}}}}};
}
