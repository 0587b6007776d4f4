#pragma once

#include "platform/values/nombre.h"

class Carte;

// The backend's amounts without VAT of a stored sale, as the application computes them (the same
// table of cases checks both): unrounded, a missing field read as its default, a wrongly typed one
// throwing ErreurValeur.
namespace ht_vente
{

// The line's price × qte − remise_ligne, divided by (1 + taux_tva / 100) when the sale has VAT on in
// "ttc" mode.
Nombre htDeLigne(const Carte& ligne, const Carte& vente);

// The HT value of the global discount, spread over the rates in proportion to the lines.
Nombre remiseGlobaleHt(const Carte& vente);

// The sum of the lines' remise_ligne, each without VAT in "ttc" mode with VAT on.
Nombre remisesLignesHt(const Carte& vente);

} // namespace ht_vente
