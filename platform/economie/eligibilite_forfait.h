#pragma once

#include <optional>

#include <QString>

class Carte;
class CiblageForfait;
class Valeur;

// A shop as targeting sees it: its id and its cleaned country code (upper case), sector and sponsor.
struct BoutiqueCiblable {
    QString id;
    std::optional<QString> paysCode;
    std::optional<QString> secteurId;
    std::optional<QString> dealerParrainId;

    // None (no document) gives a shop with only its id.
    static BoutiqueCiblable depuisDonnees(const QString& id, const Carte* donnees);

    friend bool operator==(const BoutiqueCiblable&, const BoutiqueCiblable&) = default;
};

// Whether a plan is offered to a shop, and the first criterion that failed.
struct ResultatEligibilite {
    bool eligible = true;
    std::optional<QString> critere; // "pays", "secteur", "dealer" or "boutique"; none when eligible

    static const ResultatEligibilite& eligibleConstant();
    static ResultatEligibilite non(const QString& critere);

    friend bool operator==(const ResultatEligibilite&, const ResultatEligibilite&) = default;
};

namespace ciblage
{
// A text trimmed (upper case when asked); none for what is not text or is blank.
std::optional<QString> _texteNettoye(const Valeur& valeur, bool majuscules);
// The shop's value for a criterion key; none for any other key.
std::optional<QString> _valeurBoutique(const QString& critere, const BoutiqueCiblable& boutique);
} // namespace ciblage

// Freemium and untargeted plans are eligible; otherwise, criterion by criterion in table order, an
// exclusion of the shop's value fails, then an include list the value is not in (or no value) fails.
ResultatEligibilite
evaluerEligibiliteForfait(const BoutiqueCiblable& boutique, const CiblageForfait& ciblage, bool freemium);
