#pragma once

#include <optional>

#include <QString>

enum class EtatCorrespondancePays {
    converti, // the name designates one known country
    ambigu,   // the name may designate more than one country
    inconnu,  // empty, or not in the table
};

struct ResultatCorrespondancePays {
    EtatCorrespondancePays etat = EtatCorrespondancePays::inconnu;
    std::optional<QString> code; // converti only

    friend bool operator==(const ResultatCorrespondancePays&, const ResultatCorrespondancePays&) = default;
};

// Lower-cased, apostrophe variants made plain, dashes and underscores made blanks, accents folded,
// runs of white space made one blank, both ends trimmed.
QString normaliserNomPays(const QString& nom);
// Whether a free-text name designates a known country.
ResultatCorrespondancePays analyserNomPays(const QString& nom);
// Whether the normalised form of the name may designate more than one country ("Congo").
bool estNomPaysAmbigu(const QString& nom);
