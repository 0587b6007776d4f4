/*
 * Works out amounts without VAT from a stored sale map, at the level of a line, of the global
 * discount and of the summed line discounts. Each function reads the sale's VAT rules through
 * reglesDe and its numbers through nombre, so defaults and type errors are handled in one place.
 * Amounts are divided by their rate only when VAT is on and prices are stored with tax; otherwise
 * they pass through as they are. Nothing is kept between calls.
 */
#include "app/core/utils/ventes/ca_ht_utils.h"

#include <algorithm>
#include <vector>

#include "platform/economie/calcul_totaux.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

struct ReglesVente {
    bool avecTva = false;
    QString modePrix = QStringLiteral("ht");
    bool horsTaxeParDivision() const { return avecTva && modePrix == QLatin1String("ttc"); }
};

ReglesVente reglesDe(const Carte& vente)
{
    ReglesVente r;
    const Valeur tva = vente.valeur(QStringLiteral("avec_tva"));
    // Any value other than a stored true, such as the number 1, counts as no VAT and does not
    // throw, unlike a wrong type in mode_prix.
    r.avecTva = tva.estBooleen() && tva.versBooleen();
    const Valeur mode = vente.valeur(QStringLiteral("mode_prix"));
    if (!mode.estNul()) {
        if (!mode.estTexte())
            throw ErreurValeur(QStringLiteral("Le champ mode_prix doit être un texte."));
        r.modePrix = mode.versTexte();
    }
    return r;
}

Nombre nombre(const Carte& c, const QString& cle)
{
    return Nombre::depuisValeur(c.valeur(cle), Nombre(0), cle);
}

// The sale's lines; a stored `lignes` that is not a list of maps throws.
std::vector<const Carte*> lignesDe(const Carte& vente)
{
    // The pointers lead into the maps held by vente, which must stay alive and unchanged while
    // they are used.
    std::vector<const Carte*> lignes;
    const Valeur* v = vente.trouver(QStringLiteral("lignes"));
    if (v == nullptr || v->estNul())
        return lignes;
    if (!v->estListe())
        throw ErreurValeur(QStringLiteral("Le champ lignes doit être une liste."));
    for (const Valeur& l : v->liste()) {
        if (!l.estCarte())
            throw ErreurValeur(QStringLiteral("Une ligne de vente doit être une table."));
        lignes.push_back(&l.carte());
    }
    return lignes;
}

} // namespace

Nombre htDeLigne(bool avecTva,
                 const QString& modePrix,
                 Nombre prixUnitaire,
                 Nombre qte,
                 Nombre remiseLigne,
                 Nombre tauxTva)
{
    const Nombre sousTotal = sousTotalLigne(prixUnitaire, qte, remiseLigne);
    // A subtotal of 118 at a rate of 18 becomes 118 / 1.18 = 100.
    if (avecTva && modePrix == QLatin1String("ttc"))
        return Nombre(sousTotal.versReel() / (1 + tauxTva.versReel() / 100));
    return sousTotal;
}

// The line gives the amounts, the sale gives the VAT rules. The rate is read whatever the mode, so
// a wrongly typed taux_tva throws even in a sale without VAT.
Nombre htDeLigneDeVente(const Carte& ligne, const Carte& vente)
{
    const ReglesVente r = reglesDe(vente);
    return htDeLigne(r.avecTva, r.modePrix, nombre(ligne, QStringLiteral("prix_unitaire")),
                     nombre(ligne, QStringLiteral("qte")), nombre(ligne, QStringLiteral("remise_ligne")),
                     nombre(ligne, QStringLiteral("taux_tva")));
}

Nombre remiseGlobaleHtVente(const Carte& vente)
{
    const Nombre d = nombre(vente, QStringLiteral("remise_globale"));
    const ReglesVente r = reglesDe(vente);
    // Here and for a zero discount the function returns before reading the lines, so malformed
    // lines do not throw.
    if (!r.horsTaxeParDivision())
        return d;
    if (d == Nombre(0))
        return Nombre(0);

    // Rate totals in the order the rates first appear (18 and 18.0 are one rate).
    struct TotalTaux {
        double taux = 0;
        Nombre total;
    };
    std::vector<TotalTaux> parTaux;
    Nombre t(0);
    const std::vector<const Carte*> lignes = lignesDe(vente);
    for (const Carte* l : lignes) {
        const Nombre montant =
            sousTotalLigne(nombre(*l, QStringLiteral("prix_unitaire")), nombre(*l, QStringLiteral("qte")),
                           nombre(*l, QStringLiteral("remise_ligne")));
        const double taux = nombre(*l, QStringLiteral("taux_tva")).versReel();
        auto it = std::find_if(parTaux.begin(), parTaux.end(),
                               [taux](const TotalTaux& e) { return e.taux == taux; });
        if (it == parTaux.end()) {
            parTaux.push_back(TotalTaux{taux, Nombre(0)});
            // push_back may have moved the elements and made the old iterator invalid, so it is
            // taken again.
            it = parTaux.end() - 1;
        }
        it->total += montant;
        t += montant;
    }
    // The shares below divide by t. With no lines or no positive total there is nothing to spread
    // over, and the discount comes back undivided.
    if (lignes.empty() || t <= Nombre(0))
        return d;

    // Each rate takes its share of the discount, then loses its own VAT. A discount of 100 over
    // lines of 600 at 20 and 400 at 0 gives 60 / 1.2 + 40 / 1 = 90.
    Nombre resultat(0);
    for (const TotalTaux& e : parTaux)
        resultat += Nombre((d * e.total / t) / (1 + e.taux / 100));
    return resultat;
}

Nombre remisesLignesHtVente(const Carte& vente)
{
    const ReglesVente r = reglesDe(vente);
    Nombre somme(0);
    for (const Carte* l : lignesDe(vente)) {
        const Nombre remise = nombre(*l, QStringLiteral("remise_ligne"));
        // The rate is read only in this branch, so in the other modes a wrongly typed taux_tva has
        // no effect here.
        if (r.horsTaxeParDivision())
            somme +=
                Nombre(remise.versReel() / (1 + nombre(*l, QStringLiteral("taux_tva")).versReel() / 100));
        else
            somme += remise;
    }
    return somme;
}
