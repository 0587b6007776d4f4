#pragma once

#include <QString>

#include "platform/values/valeur.h"

class ContexteFonction;

// The cost effects of goods entering the stock, shared by every server function that brings goods in
// (quick entries, production closings, receptions).
namespace CoutEntreeStock
{

// Unit cost of an entry: (quantite × prixUnitaire + frais) ÷ quantite; quantite is above 0.
double coutUnitaire(double quantite, double prixUnitaire, double frais);

// Weighted average cost after the entry: (ancienneQuantite × ancienPrp + quantite × coutUnitaire) ÷
// (ancienneQuantite + quantite), or coutUnitaire when the old quantity is 0 or less.
double prpPondere(double ancienneQuantite, double ancienPrp, double quantite, double coutUnitaire);

// The article's config_achat.prp_enc set to prpPondere of the stock held before the entry
// (ancienneQuantite, the old qte_totale) at the article's current prp_enc (0 when absent) and the
// entry; only that field is written, with the function's other writes. Whole results are stored as
// integers. Does nothing when the article does not exist.
void appliquer(ContexteFonction& contexte,
               const QString& boutiqueId,
               const QString& articleId,
               const Valeur& ancienneQuantite,
               const Valeur& quantite,
               double coutUnitaire);

// The article's config_achat.prix_achat_principal_enc, 0 when absent or not a number.
double prixAchatPrincipal(const Carte& article);

} // namespace CoutEntreeStock
