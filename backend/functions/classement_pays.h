#pragma once

#include <QString>

// What the country-code migration does with one document's stored country.
enum class ClassePays {
    dejaConverti, // pays_code already holds a non-empty text
    converti,     // pays names a country of the official table
    corrige,      // a common spelling of the backend's corrections, or an empty or missing pays
    ambigu,       // may name more than one country ("Congo")
    inconnu,      // anything else
};

struct ClassementPays {
    ClassePays classe = ClassePays::inconnu;
    QString code; // converti and corrige only
};

// The default country given to a document whose pays is empty or missing.
inline const QString codePaysParDefaut = QStringLiteral("CM");

// Classifies a document from its pays_code (none when absent or not a text) and its pays (empty when
// absent or not a text).
ClassementPays classerPays(const QString& paysCode, const QString& pays);
