/*
 * Builds the ordered rows of a totals block from figures already stored; the only sum it makes is
 * the subtotal before discount. A document without VAT gets a short block ending in "Total". One
 * with VAT gets the discount, the base, the VAT rows and then "Total TTC". In both cases the last
 * row is the only bold one.
 */
#include "app/core/utils/ventes/recap_totaux.h"

#include <cmath>

#include "platform/values/erreur.h"

QString texteTaux(Nombre taux)
{
    const double x = taux.versReel();
    if (taux.estEntier())
        return taux.texte();
    // A whole rate held as a real, such as 18.0, prints as 18. The isfinite test is needed because
    // an infinite value equals its own truncation.
    if (std::isfinite(x) && x == std::trunc(x))
        return QString::number(x, 'f', 0);
    return taux.texte().replace(QLatin1Char('.'), QLatin1Char(','));
}

QList<LigneRecapTotaux> construireRecapTotaux(bool avecTva,
                                              std::optional<Nombre> baseHt,
                                              Nombre montantTva,
                                              Nombre remiseGlobale,
                                              Nombre totalTtc,
                                              const Liste& tvaParTaux)
{
    QList<LigneRecapTotaux> lignes;
    if (!avecTva) {
        if (remiseGlobale > Nombre(0)) {
            // The stored total is already net of the discount, so it is added back: a total of 900
            // with a discount of 100 shows 1000, 100 and 900.
            lignes.append({QStringLiteral("Sous-total"), totalTtc + remiseGlobale, false, false});
            lignes.append({QStringLiteral("Remise"), remiseGlobale, false, true});
        }
        lignes.append({QStringLiteral("Total"), totalTtc, true, false});
        return lignes;
    }

    QList<LigneRecapTotaux> lignesTva;
    for (const Valeur& entree : tvaParTaux) {
        if (!entree.estCarte())
            throw ErreurValeur(QStringLiteral("Une entrée de tva_par_taux doit être une table."));
        const Nombre taux =
            Nombre::depuisValeur(entree[QStringLiteral("taux")], Nombre(0), QStringLiteral("taux"));
        const Nombre montant = Nombre::depuisValeur(entree[QStringLiteral("montant_tva")], Nombre(0),
                                                    QStringLiteral("montant_tva"));
        lignesTva.append(
            {QStringLiteral("TVA ") + texteTaux(taux) + QStringLiteral(" %"), montant, false, false});
    }
    // Without a breakdown by rate, a non-zero VAT amount still gets one row, with no rate in its
    // label.
    if (lignesTva.isEmpty() && montantTva != Nombre(0))
        lignesTva.append({QStringLiteral("TVA"), montantTva, false, false});

    // Not flagged as a deduction, unlike the row without VAT: the base below is already net of it,
    // and a negated amount would suggest subtracting it again.
    if (remiseGlobale > Nombre(0))
        lignes.append({QStringLiteral("Remise globale (déjà déduite)"), remiseGlobale, false, false});
    // When no base is stored, the row shows the total with tax.
    lignes.append({QStringLiteral("Total HT"), baseHt.value_or(totalTtc), false, false});
    lignes.append(lignesTva);
    lignes.append({QStringLiteral("Total TTC"), totalTtc, true, false});
    return lignes;
}

QString libellePrixUnitaire(bool avecTva, const QString& modePrix)
{
    if (!avecTva)
        return QStringLiteral("P.U.");
    return modePrix == QLatin1String("ttc") ? QStringLiteral("P.U. TTC") : QStringLiteral("P.U. HT");
}
