/*
 * Computes how urgent a restocking is and how much to order, from the stock, thresholds and batch
 * size.
 */
#include "app/data/models/stock/app_article_reappro.h"

#include <cmath>

double AppArticleReappro::ratioUrgence() const
{
    const double min = seuilMin.versReel();
    return min > 0 ? quantiteDisponible.versReel() / min : 0;
}

Nombre AppArticleReappro::quantiteSuggeree() const
{
    const Nombre cible = seuilMax ? *seuilMax : seuilMin * Nombre(2);
    Nombre manque = cible - quantiteDisponible;
    // A maximum already reached can hide a shortage: with maximum 5, minimum 10 and 7 available,
    // -2 becomes 3.
    if (manque.versReel() <= 0)
        manque = seuilMin - quantiteDisponible;
    const bool avecLot = lotCommande && lotCommande->versReel() > 0;
    if (manque.versReel() <= 0)
        return avecLot ? *lotCommande : Nombre(1);
    // Rounds up: a shortage of 17 with batches of 12 gives 2 batches, so 24.
    if (avecLot)
        return Nombre(static_cast<qint64>(std::ceil(manque / *lotCommande))) * *lotCommande;
    return manque;
}
