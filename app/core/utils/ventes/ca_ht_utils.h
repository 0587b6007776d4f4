#pragma once

#include <QString>

#include "platform/values/nombre.h"

class Carte;

// Amounts without VAT from stored sale documents (maps of `ventes`), whatever their price
// mode. Results are unrounded. A missing field reads as its default (avec_tva false unless stored as
// true, mode_prix "ht", remise_globale 0, no lines, each line value 0); a stored value of the wrong
// type (a text where a number is expected) throws ErreurValeur.

// sousTotalLigne of price, quantity and discount, divided by (1 + taux / 100) when VAT is on and the
// mode is "ttc"; unchanged otherwise.
Nombre htDeLigne(bool avecTva,
                 const QString& modePrix,
                 Nombre prixUnitaire,
                 Nombre qte,
                 Nombre remiseLigne,
                 Nombre tauxTva);

Nombre htDeLigneDeVente(const Carte& ligne, const Carte& vente);

// The HT value of the sale's global discount, spread over its rates in proportion to the lines.
Nombre remiseGlobaleHtVente(const Carte& vente);

// The sum of the lines' remise_ligne, each without VAT when the sale has VAT on in "ttc" mode.
Nombre remisesLignesHtVente(const Carte& vente);
