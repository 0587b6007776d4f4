/*
 * Rounds before formatting, so 2.5 reads "3" and -2.5 reads "-3".
 */
#include "app/core/utils/texte/texte_sans_decimales.h"

#include <cmath>

QString texteSansDecimales(double nombre)
{
    return QString::number(std::round(nombre), 'f', 0);
}
