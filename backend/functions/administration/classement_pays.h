#pragma once

#include <optional>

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

// Classifies a document from its pays_code (empty when absent or not a text) and its pays (none when
// it holds something other than a text, null or nothing: unknown then).
ClassementPays classerPays(const QString& paysCode, const std::optional<QString>& pays);
