#pragma once

#include <map>
#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// The global network parameters form: its texts read from config/reseau and config/reseau_prive, and the
// argument map of definirConfigReseau built from what was typed. Texts are keyed by the argument names
// (seuilRetraitMinimum, montantDealer, fraisTransfertWallet for the transfer fee's value,
// pourcentageDealer...); types by the three rule keys.
namespace FormulaireConfigReseau
{

struct Textes {
    std::map<QString, QString> valeurs;
    std::map<QString, QString> types;
};

// The sixteen texts and three types, defaults for what is absent. Throws ErreurValeur for a group that is
// not a map or a rule type that is not a text.
Textes lire(const std::optional<Carte>& reseau, const std::optional<Carte>& reseauPrive);

struct Arguments {
    std::optional<Carte> arguments;
    std::optional<QString> erreur;
};

// The nine thresholds, amounts and day counts first ("Tous les champs ..."), then the fees and percentages
// ("Les valeurs de frais/bonus/commission ..."); day counts integers only, a decimal point only.
Arguments construire(const Textes& textes);

} // namespace FormulaireConfigReseau
