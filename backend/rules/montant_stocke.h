#pragma once

#include <optional>

#include "platform/values/montant_mineur.h"

class Valeur;

// A stored quantity or amount to the millionth (an absent one as 0); none when it is not a number within
// bounds.
std::optional<MontantMineur> millioniemesStockes(const Valeur& v);
// Whether a stored figure is, to the millionth, the one computed.
bool montantStockeEgal(const Valeur& stocke, Nombre calcule);
