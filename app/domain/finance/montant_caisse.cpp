/*
 * Formats amounts as plain digits: integers directly, reals through a whole-number conversion
 * where it applies, and texteNombre otherwise.
 */
#include "app/domain/finance/montant_caisse.h"

#include <cmath>

#include "platform/values/texte_nombre.h"

namespace
{

// Under 9.0e15, which is below 2^53, a double holds whole numbers exactly and the conversion to 64
// bits cannot overflow.
bool entierRepresentable(double x)
{
    return std::isfinite(x) && std::fabs(x) < 9.0e15;
}

} // namespace

QString texteMontantEntier(Nombre montant)
{
    if (montant.estEntier())
        return QString::number(montant.versEntier());
    const double x = montant.versReel();
    return entierRepresentable(x) ? QString::number(std::llround(x)) : texteNombre(x);
}

QString texteMontantSimple(Nombre montant)
{
    if (montant.estEntier())
        return QString::number(montant.versEntier());
    const double x = montant.versReel();
    if (entierRepresentable(x) && x == std::trunc(x))
        return QString::number(static_cast<qint64>(x));
    return texteNombre(x);
}
