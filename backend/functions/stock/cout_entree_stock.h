#pragma once

#include <QString>

#include "platform/values/valeur.h"

class ContexteFonction;
struct Ecriture;

// The cost effects of goods entering the stock, shared by every server function that brings goods in
// (quick entries, production closings, receptions).
namespace CoutEntreeStock
{

// Unit cost of an entry: (quantite × prixUnitaire + frais) ÷ quantite; quantite is above 0.
double coutUnitaire(double quantite, double prixUnitaire, double frais);

// Weighted average cost after the entry: (ancienneQuantite × ancienPrp + quantite × coutUnitaire) ÷
// (ancienneQuantite + quantite), or coutUnitaire when the old quantity is 0 or less.
double prpPondere(double ancienneQuantite, double ancienPrp, double quantite, double coutUnitaire);

// The write of an article's cost after an entry (article: its stored fields): config_achat.prp_enc and
// prf_enc at prp, the one cost a sale line carries, marge_enc the HT sale price less it, and
// modif_timestamp the server time; nothing else of the article. Whole results are stored as integers.
Ecriture ecritureCoutArticle(const QString& chemin, const Carte& article, double prp);

// ecritureCoutArticle at prpPondere of the stock held before the entry (ancienneQuantite, the old
// qte_totale) at the article's current prp_enc (0 when absent) and the entry, with the function's other
// writes. Does nothing when the article does not exist.
void appliquer(ContexteFonction& contexte,
               const QString& boutiqueId,
               const QString& articleId,
               const Valeur& ancienneQuantite,
               const Valeur& quantite,
               double coutUnitaire);

// The article's config_achat.prix_achat_principal_enc, 0 when absent or not a number.
double prixAchatPrincipal(const Carte& article);

} // namespace CoutEntreeStock
