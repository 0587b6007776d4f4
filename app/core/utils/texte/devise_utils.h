#pragma once

#include <QString>

#include "platform/values/nombre.h"

struct AppDevise;

// An amount in a currency. The symbol after the number, or before it when its position
// is "avant", with exactly one space between them; the integer part grouped by thousands with the
// currency's separator; with n ≥ 1 decimals a decimal comma and exactly n digits (the absolute amount
// rounded half away from zero in minor units, the carry going into the integer part); with 0
// decimals the integer part, truncated. Never fails for a finite amount.
QString formaterMontant(double montant, const AppDevise& devise);
QString formaterMontant(Nombre montant, const AppDevise& devise);

// The digits of a whole number with the separator before every digit, other than the first, whose
// count of remaining digits (itself included) is a multiple of 3.
QString grouperMilliers(const QString& chiffres, const QString& separateur);
