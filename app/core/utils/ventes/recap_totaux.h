#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// The rows of the totals block at the foot of invoices, receipts, quotes and orders.

struct LigneRecapTotaux {
    QString libelle;
    Nombre montant; // the stored figure as it is: a deduction row holds the discount itself
    bool gras = false;
    bool deduction = false; // documents show the amount negated

    friend bool operator==(const LigneRecapTotaux& a, const LigneRecapTotaux& b)
    {
        return a.libelle == b.libelle && a.montant == b.montant && a.gras == b.gras &&
               a.deduction == b.deduction;
    }
};

// From a document's stored totals; `tvaParTaux` is its `tva_par_taux` list of maps {taux, montant_tva}.
// An entry that is not a map, or a rate or amount that is not a number, throws ErreurValeur.
QList<LigneRecapTotaux> construireRecapTotaux(bool avecTva,
                                              std::optional<Nombre> baseHt,
                                              Nombre montantTva,
                                              Nombre remiseGlobale,
                                              Nombre totalTtc,
                                              const Liste& tvaParTaux);

// "P.U." without VAT; with VAT "P.U. TTC" in "ttc" mode and "P.U. HT" otherwise.
QString libellePrixUnitaire(bool avecTva, const QString& modePrix);

// A rate as the totals show it: 18 (not 18.0) when whole, otherwise with a decimal comma (5,5).
QString texteTaux(Nombre taux);
