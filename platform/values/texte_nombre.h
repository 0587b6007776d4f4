#pragma once

#include <QString>
#include <QtGlobal>

// Shortest text that reads back to the same double: decimal form for 1e-6 <= |x| < 1e21, whole numbers
// ending in ".0" (12.0, 0.0), exponent form otherwise (1e-7, 1.5e+21); NaN, Infinity, -Infinity.
QString texteNombre(double x);
QString texteNombre(qint64 n);
