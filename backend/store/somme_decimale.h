#pragma once

class Valeur;

// The sum of two numbers (integers or reals) as the nearest real of the exact sum of their shortest
// decimal texts: 0.1 + 0.2 gives 0.3, 1234.56 + -0.06 gives 1234.5. A value that is not finite is added
// as a plain real.
double sommeDecimale(const Valeur& a, const Valeur& b);
