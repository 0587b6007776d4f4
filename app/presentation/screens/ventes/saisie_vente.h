#pragma once

#include <optional>

#include <QString>

#include "app/domain/finance/calcul_tva.h"
#include "platform/values/nombre.h"

// Number texts of the till.

// Fixed notation with exactly that many decimals, a point and no grouping (12.4 → "12.40").
QString texteFixe(Nombre n, int decimales);
// A plain number: 19 rather than 19.0, 19.25 as it is.
QString texteNombreSimple(Nombre n);
// A computed amount kept as an integer when it is whole.
Nombre nombreAffiche(double x);
