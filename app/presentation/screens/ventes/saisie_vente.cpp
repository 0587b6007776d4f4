/*
 * Converts the till's amounts between Nombre, text and double.
 */
#include "app/presentation/screens/ventes/saisie_vente.h"

#include <cmath>

#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/screens/catalogue/create_article_screen.h"

QString texteFixe(Nombre n, int decimales)
{
    return QString::number(n.versReel(), 'f', decimales);
}

QString texteNombreSimple(Nombre n)
{
    return CreateArticleScreen::formaterNombre(n);
}

Nombre nombreAffiche(double x)
{
    // Below 9.0e15 a whole double is exact and fits qint64; NaN and infinities skip the cast.
    if (std::isfinite(x) && x == std::round(x) && std::abs(x) < 9.0e15)
        return Nombre(static_cast<qint64>(std::round(x)));
    return Nombre(x);
}
