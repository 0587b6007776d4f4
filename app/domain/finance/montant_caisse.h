#pragma once

#include <QString>

#include "platform/values/nombre.h"

// Amounts of the cash-session screens, without thousands separator or currency symbol.
// To the nearest unit, halves away from zero: "15500", "-501".
QString texteMontantEntier(Nombre montant);
// With its own decimals, none when whole: "10000", "15000.5".
QString texteMontantSimple(Nombre montant);
