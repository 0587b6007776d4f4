/*
 * Turns numbers into the whole-number text that the advice sentences insert.
 */
#include "app/domain/diagnostic/regles/texte_diagnostic.h"

#include <cmath>

QString entierDiagnostic(double valeur)
{
    return QString::number(std::llround(valeur));
}

QString pourcentageDiagnostic(double ratio)
{
    return entierDiagnostic(ratio * 100);
}
