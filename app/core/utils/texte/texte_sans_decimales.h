#pragma once

#include <QString>

// A quantity or an amount as the stock screens show it: rounded half away from zero, without decimals.
QString texteSansDecimales(double nombre);
