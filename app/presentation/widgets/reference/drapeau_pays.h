#pragma once

#include <QString>

struct AppCountry;

// The country's flag emoji when an installed font draws the regional-indicator symbols, else its two
// ISO letters.
QString texteDrapeau(const AppCountry& pays);
