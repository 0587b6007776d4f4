/*
 * Turns a sale, given as values or read from its stored map, into totals, amounts paid and the
 * amount left. The stored form is first reduced to typed lines and payments, then follows the same
 * path as the direct one, so both give the same figures. The number of decimals is chosen once per
 * computation and used for the total and the payments alike, which keeps their differences in a
 * single unit.
 */
#include "platform/economie/montants_vente.h"

#include <algorithm>

#include "platform/values/valeur.h"

namespace
{

// With avoirSeulement set, payments of other modes are skipped. Starting from a zero built with
// the same decimals gives an empty list a result that can still be subtracted from a total.
MontantMineur somme(const QList<PaiementVente>& paiements, int decimales, bool avoirSeulement)
{
    MontantMineur total = MontantMineur::depuisUnites(0, decimales);
    for (const PaiementVente& p : paiements)
        if (!avoirSeulement || p.mode == QLatin1String("avoir"))
            total += MontantMineur(p.montant, decimales);
    return total;
}

Nombre nombre(const Carte& c, const QString& cle)
{
    // A field holding something other than a number counts as 0, so an incomplete stored sale
    // still gets its amounts.
    const Valeur v = c.valeur(cle);
    return v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0);
}

} // namespace

int decimalesMontantsVente(bool avecTva, int decimalesDevise)
{
    return avecTva ? decimalesDevise : decimalesQuantite;
}

MontantsVente calculerMontantsVente(bool avecTva,
                                    int decimalesDevise,
                                    const QList<LigneTotaux>& lignes,
                                    const QString& modePrix,
                                    Nombre remiseGlobale,
                                    const QList<PaiementVente>& paiements)
{
    const int d = decimalesMontantsVente(avecTva, decimalesDevise);
    ResultatTotaux totaux = calculerTotaux(avecTva, decimalesDevise, lignes, modePrix, remiseGlobale);
    const MontantMineur paye = somme(paiements, d, false);
    // Overpayment is cut to zero: a total of 1000 with 1200 paid leaves 0, not -200. This reads
    // totaux, so it must stay before the move into the result below.
    const MontantMineur reste =
        std::max(MontantMineur(totaux.totalTtc, d) - paye, MontantMineur::depuisUnites(0, d));
    return MontantsVente{std::move(totaux), paye, somme(paiements, d, true), reste};
}

MontantsVente montantsDeLaVente(const Carte& vente, int decimalesDevise)
{
    QList<LigneTotaux> lignes;
    for (const Valeur& v : vente.valeur(QStringLiteral("lignes")).liste()) {
        if (!v.estCarte())
            continue;
        const Carte& l = v.carte();
        lignes.append({nombre(l, QStringLiteral("prix_unitaire")), nombre(l, QStringLiteral("qte")),
                       nombre(l, QStringLiteral("remise_ligne")), nombre(l, QStringLiteral("taux_tva"))});
    }
    // A value that is not a boolean counts as VAT off, which also switches the amounts to
    // decimalesQuantite; a mode that is not text counts as "ht".
    const Valeur avecTva = vente.valeur(QStringLiteral("avec_tva"));
    const Valeur mode = vente.valeur(QStringLiteral("mode_prix"));
    return calculerMontantsVente(avecTva.estBooleen() && avecTva.versBooleen(), decimalesDevise, lignes,
                                 mode.estTexte() ? mode.versTexte() : QStringLiteral("ht"),
                                 nombre(vente, QStringLiteral("remise_globale")), paiementsDeLaVente(vente));
}

QList<PaiementVente> paiementsDeLaVente(const Carte& vente)
{
    QList<PaiementVente> paiements;
    for (const Valeur& v : vente.valeur(QStringLiteral("paiements")).liste())
        if (v.estCarte()) {
            // Without a text mode the payment keeps an empty one: it still adds to the amount
            // paid, but not to the credit notes.
            const Valeur mode = v.carte().valeur(QStringLiteral("mode"));
            paiements.append({mode.estTexte() ? mode.versTexte() : QString(),
                              nombre(v.carte(), QStringLiteral("montant"))});
        }
    return paiements;
}

RemboursementVente
remboursementVente(bool avecTva, int decimalesDevise, Nombre totalTtc, const QList<PaiementVente>& paiements)
{
    const int d = decimalesMontantsVente(avecTva, decimalesDevise);
    const MontantMineur rembourse = somme(paiements, d, false);
    return RemboursementVente{
        rembourse, std::max(MontantMineur(totalTtc, d) - rembourse, MontantMineur::depuisUnites(0, d))};
}

Nombre soldeApresRemboursement(Nombre solde, Nombre montant)
{
    // Not cut at zero, unlike the remaining amounts above: a balance of 100 less 150 gives -50.
    const MontantMineur reste =
        MontantMineur(solde, decimalesQuantite) - MontantMineur(montant, decimalesQuantite);
    return reste.versNombre();
}
