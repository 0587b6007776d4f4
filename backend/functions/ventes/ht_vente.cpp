/*
 * Works out the amounts without VAT of a stored sale: one line's value, the global discount and
 * the sum of line discounts. The three public functions ask ttcAvecTva() whether prices include
 * VAT; if not, amounts stay as stored, otherwise they are divided by the factor of the line's
 * rate. Numbers are read through nombre(), where a missing field counts as 0.
 */
#include "backend/functions/ventes/ht_vente.h"

#include <vector>

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace ht_vente
{
namespace
{

Nombre nombre(const Carte& c, const QString& cle)
{
    return Nombre::depuisValeur(c.valeur(cle), Nombre(0), cle);
}

// VAT on in "ttc" mode: the prices include the VAT, divided out per line.
bool ttcAvecTva(const Carte& vente)
{
    // An avec_tva that is not a boolean counts as off, but a mode_prix that is neither null nor
    // text throws even when VAT is off.
    const Valeur tva = vente.valeur(QStringLiteral("avec_tva"));
    const Valeur mode = vente.valeur(QStringLiteral("mode_prix"));
    if (!mode.estNul() && !mode.estTexte())
        throw ErreurValeur(QStringLiteral("Le champ mode_prix doit être un texte."));
    return tva.estBooleen() && tva.versBooleen() && mode.estTexte() &&
           mode.versTexte() == QLatin1String("ttc");
}

std::vector<const Carte*> lignes(const Carte& vente)
{
    // The pointers lead into the sale, which must outlive them; a missing or null list gives an
    // empty result.
    std::vector<const Carte*> resultat;
    const Valeur* v = vente.trouver(QStringLiteral("lignes"));
    if (v == nullptr || v->estNul())
        return resultat;
    if (!v->estListe())
        throw ErreurValeur(QStringLiteral("Le champ lignes doit être une liste."));
    for (const Valeur& l : v->liste()) {
        if (!l.estCarte())
            throw ErreurValeur(QStringLiteral("Une ligne de vente doit être une table."));
        resultat.push_back(&l.carte());
    }
    return resultat;
}

Nombre sousTotal(const Carte& ligne)
{
    return nombre(ligne, QStringLiteral("prix_unitaire")) * nombre(ligne, QStringLiteral("qte")) -
           nombre(ligne, QStringLiteral("remise_ligne"));
}

double diviseurTva(const Carte& ligne)
{
    return 1 + nombre(ligne, QStringLiteral("taux_tva")).versReel() / 100;
}

} // namespace

Nombre htDeLigne(const Carte& ligne, const Carte& vente)
{
    // With VAT included, 2 × 66 − 12 = 120 at a rate of 20 gives 120 / 1.2 = 100.
    const Nombre montant = sousTotal(ligne);
    if (ttcAvecTva(vente))
        return Nombre(montant.versReel() / diviseurTva(ligne));
    return montant;
}

Nombre remiseGlobaleHt(const Carte& vente)
{
    const Nombre remise = nombre(vente, QStringLiteral("remise_globale"));
    if (!ttcAvecTva(vente))
        return remise;
    if (remise == Nombre(0))
        return Nombre(0);
    // Totals per rate, in the order the rates first appear.
    std::vector<std::pair<double, Nombre>> parTaux;
    Nombre total(0);
    const std::vector<const Carte*> ls = lignes(vente);
    for (const Carte* l : ls) {
        const Nombre montant = sousTotal(*l);
        const double taux = nombre(*l, QStringLiteral("taux_tva")).versReel();
        auto it = parTaux.begin();
        while (it != parTaux.end() && it->first != taux)
            ++it;
        if (it == parTaux.end())
            it = parTaux.insert(parTaux.end(), {taux, Nombre(0)});
        it->second += montant;
        total += montant;
    }
    // Without a positive total there are no proportions to share by, and a zero total would be a
    // divisor below.
    if (ls.empty() || total <= Nombre(0))
        return remise;
    Nombre resultat(0);
    // A discount of 10 over 60 at 20 % and 40 at 0 % gives 6 / 1.2 + 4 / 1 = 9.
    for (const auto& [taux, montant] : parTaux)
        resultat += Nombre((remise * montant / total) / (1 + taux / 100));
    return resultat;
}

Nombre remisesLignesHt(const Carte& vente)
{
    const bool ttc = ttcAvecTva(vente);
    Nombre somme(0);
    for (const Carte* l : lignes(vente)) {
        const Nombre remise = nombre(*l, QStringLiteral("remise_ligne"));
        somme += ttc ? Nombre(remise.versReel() / diviseurTva(*l)) : remise;
    }
    return somme;
}

} // namespace ht_vente
