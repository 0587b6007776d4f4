/*
 * Computes a document's totals from its lines. With VAT on, amounts become whole minor units,
 * lines are grouped by rate, the global discount is shared out between the groups and each group
 * goes through calculerTva; the base, tax and grand total are sums of the rounded group figures,
 * so they agree with the groups. With VAT off, the plain sum and discount are used without
 * rounding. A separate function picks the price and rate a new line starts from.
 */
#include "platform/economie/calcul_totaux.h"

#include <cmath>
#include <map>

#include "platform/economie/tva.h"

namespace
{

qint64 arrondi(double x)
{
    return static_cast<qint64>(std::llround(x));
}

// round(x × F) for a number: exact in integers when x is an integer, in binary floating point otherwise.
qint64 enUnitesMineures(Nombre x, qint64 f)
{
    // With f = 100, 12 gives 1200 without leaving integers, and 12.5 goes through double to give
    // 1250.
    if (x.estEntier())
        return (x * Nombre(f)).versEntier();
    return arrondi(x.versReel() * static_cast<double>(f));
}

struct Cle {
    qint64 total = 0;
    Nombre taux;
    qint64 part = 0;
};

} // namespace

Carte GroupeTva::versMap() const
{
    return Carte{
        {QStringLiteral("taux"), taux.versValeur()},
        {QStringLiteral("base_ht"), Valeur(baseHt)},
        {QStringLiteral("montant_tva"), Valeur(montantTva)},
    };
}

Liste ResultatTotaux::parTauxMaps() const
{
    Liste liste;
    liste.reserve(static_cast<size_t>(groupes.size()));
    for (const GroupeTva& g : groupes)
        liste.emplace_back(g.versMap());
    return liste;
}

ResultatTotaux calculerTotaux(bool avecTva,
                              int decimales,
                              const QList<LigneTotaux>& lignes,
                              const QString& modePrix,
                              Nombre remiseGlobale)
{
    Nombre somme(0);
    for (const LigneTotaux& l : lignes)
        somme += sousTotalLigne(l.prixUnitaire, l.qte, l.remiseLigne);

    ResultatTotaux r;
    if (!avecTva) {
        r.totalHt = somme;
        r.remiseGlobale = remiseGlobale;
        r.totalTtc = somme - remiseGlobale;
        r.baseHt = r.totalTtc;
        r.montantTva = Nombre(0);
        r.avecTva = false;
        r.modePrix = QStringLiteral("ht");
        return r;
    }

    if (modePrix != QLatin1String("ht") && modePrix != QLatin1String("ttc"))
        throw CalculTvaException(QStringLiteral("Mode de prix inconnu : ") + modePrix);

    qint64 f = 1;
    // Two decimals give f = 100. The unsigned product wraps on overflow, where a signed one would
    // be undefined.
    for (int i = 0; i < decimales; ++i)
        f = static_cast<qint64>(static_cast<quint64>(f) * 10u);

    // Keys in ascending order: round(rate × 10000).
    std::map<qint64, Cle> cles;
    qint64 s = 0;
    for (const LigneTotaux& l : lignes) {
        const double taux = l.tauxTva.versReel();
        if (!tauxTvaValide(taux))
            throw CalculTvaException(QStringLiteral("Le taux de TVA d'une ligne est invalide."));
        // 18 % gives key 180000 and 5.5 % gives 55000; an integer key groups equal rates despite
        // tiny floating-point differences.
        const qint64 cle = arrondi(taux * 10000);
        const qint64 montant = enUnitesMineures(sousTotalLigne(l.prixUnitaire, l.qte, l.remiseLigne), f);
        Cle& c = cles[cle];
        c.total += montant;
        c.taux = l.tauxTva;
        s += montant;
    }

    const qint64 d = enUnitesMineures(remiseGlobale, f);
    if (!cles.empty() && d != 0) {
        // No proportion can be taken of a zero or negative total, so the lowest rate takes the
        // whole discount.
        if (s <= 0) {
            cles.begin()->second.part = d;
        } else {
            qint64 sommeParts = 0;
            auto plusGrande = cles.begin();
            for (auto it = cles.begin(); it != cles.end(); ++it) {
                Cle& c = it->second;
                // Groups of 1000 and 2000 with d = 100 get 33 and 66; the missing 1 goes to the
                // larger one below, making 67. The 128-bit product keeps total × d from
                // overflowing.
                if (c.total > 0)
                    c.part = static_cast<qint64>(__int128(c.total) * d / s); // truncated towards zero
                sommeParts += c.part;
                if (c.total > plusGrande->second.total)
                    plusGrande = it;
            }
            // Restores the rule that the parts add up to exactly d. On a tie the lowest rate takes
            // the remainder, since the comparison above is strict.
            plusGrande->second.part += d - sommeParts;
        }
    }

    const double fr = static_cast<double>(f);
    qint64 sommeHt = 0;
    qint64 sommeTva = 0;
    qint64 sommeTtc = 0;
    for (const auto& [cle, c] : cles) {
        const double montant = static_cast<double>(c.total - c.part) / fr;
        const ResultatTva tva = calculerTva(decimales, modePrix, montant, c.taux.versReel());
        const qint64 h = arrondi(tva.ht * fr);
        const qint64 v = arrondi(tva.tva * fr);
        r.groupes.append(GroupeTva{c.taux, static_cast<double>(h) / fr, static_cast<double>(v) / fr});
        sommeHt += h;
        sommeTva += v;
        // Adding the two rounded figures, instead of rounding a third one, keeps total_ttc equal
        // to base_ht plus montant_tva.
        sommeTtc += h + v;
    }

    r.totalHt = Nombre(static_cast<double>(s) / fr);
    r.remiseGlobale = Nombre(static_cast<double>(d) / fr);
    r.totalTtc = Nombre(static_cast<double>(sommeTtc) / fr);
    r.baseHt = Nombre(static_cast<double>(sommeHt) / fr);
    r.montantTva = Nombre(static_cast<double>(sommeTva) / fr);
    r.avecTva = true;
    r.modePrix = modePrix;
    return r;
}

PrixEtTaux prixEtTauxPourDocument(bool articleTvaActive,
                                  int decimales,
                                  const QString& modePrix,
                                  std::optional<double> prixVenteTtc,
                                  bool boutiqueTvaActive,
                                  double tauxArticle,
                                  double prixVenteHt)
{
    if (boutiqueTvaActive && articleTvaActive && tauxTvaValide(tauxArticle)) {
        if (modePrix == QLatin1String("ttc")) {
            // A stored tax-included price wins; without one it is computed from the price before
            // tax.
            const double prix =
                prixVenteTtc ? *prixVenteTtc
                             : calculerTva(decimales, QStringLiteral("ht"), prixVenteHt, tauxArticle).ttc;
            return PrixEtTaux{prix, tauxArticle};
        }
        return PrixEtTaux{prixVenteHt, tauxArticle};
    }
    // VAT off for the shop or the article, or an invalid rate, gives rate 0 with the price before
    // tax, whatever the mode.
    return PrixEtTaux{prixVenteHt, 0};
}
