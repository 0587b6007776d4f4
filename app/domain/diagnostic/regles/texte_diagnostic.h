#pragma once

#include <QString>

// A number inserted in a diagnostic text: the nearest integer, halves away from zero, without separator.
QString entierDiagnostic(double valeur);
// A ratio as a percentage: ratio × 100, then as entierDiagnostic.
QString pourcentageDiagnostic(double ratio);
