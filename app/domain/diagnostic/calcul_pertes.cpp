/*
 * Turns stock movements into loss lines with totals. originePerteDe decides whether a movement is
 * a loss and of which origin; calculerPertes then prices it, adds it to the overall and per-origin
 * totals in the same pass, and sorts the lines at the end.
 */
#include "app/domain/diagnostic/calcul_pertes.h"

#include <algorithm>
#include <cmath>

QString libelleOriginePerte(OriginePerte origine)
{
    switch (origine) {
    case OriginePerte::casse:
        return QStringLiteral("Casse");
    case OriginePerte::peremption:
        return QStringLiteral("Péremption");
    case OriginePerte::autre:
        return QStringLiteral("Autre motif");
    // Leaves the switch for the last return, which also serves a value outside the enumeration.
    case OriginePerte::inventaire:
        break;
    }
    return QStringLiteral("Ajustements d'inventaire");
}

TotalOriginePerte ResultatPertes::total(OriginePerte origine) const
{
    for (const auto& [o, total] : parOrigine) {
        if (o == origine)
            return total;
    }
    // Reached when parOrigine is empty, as in a default-constructed result.
    return {};
}

std::optional<OriginePerte>
originePerteDe(const QString& type, const std::optional<QString>& motif, double qte)
{
    // Written as a negation so that NaN is refused too.
    if (!(qte < 0))
        return std::nullopt;
    if (type == QLatin1String("casse")) {
        if (motif == QStringLiteral("peremption"))
            return OriginePerte::peremption;
        if (motif == QStringLiteral("autre"))
            return OriginePerte::autre;
        // A breakage without a motive, or with an unknown one, stays a breakage.
        return OriginePerte::casse;
    }
    if (type == QLatin1String("ajustement_inventaire") || type == QLatin1String("ajustement"))
        return OriginePerte::inventaire;
    return std::nullopt;
}

ResultatPertes calculerPertes(const QList<MouvementStockBrut>& mouvements, const QHash<QString, double>& prp)
{
    ResultatPertes resultat;
    // Filled in enumeration order, because the loop below uses the enumerator's value as an index.
    // Reordering originesPerte or OriginePerte alone would credit the wrong origin.
    for (const OriginePerte origine : originesPerte)
        resultat.parOrigine.append({origine, TotalOriginePerte{}});
    for (const MouvementStockBrut& m : mouvements) {
        const std::optional<OriginePerte> origine = originePerteDe(m.type, m.motif, m.qte);
        if (!origine)
            continue;
        const double qte = std::abs(m.qte);
        const double prix = prp.value(m.articleId, 0);
        // A movement of -3 at a cost price of 200 gives a quantity of 3 and a value of 600. A
        // price of 0, stored or missing, sets prpInconnu; the line still counts in the quantities.
        const LignePerte ligne{m.articleId, *origine, qte, qte * prix, prix == 0, m.horodatage};
        resultat.lignes.append(ligne);
        resultat.qteTotale += qte;
        resultat.valeurTotaleEnc += ligne.valeurEnc;
        TotalOriginePerte& total = resultat.parOrigine[static_cast<qsizetype>(*origine)].second;
        total.qte += qte;
        total.valeurEnc += ligne.valeurEnc;
    }
    std::stable_sort(resultat.lignes.begin(), resultat.lignes.end(),
                     [](const LignePerte& a, const LignePerte& b) {
                         // Two undated lines compare as equal, which keeps the ordering
                         // consistent; the stable sort leaves them in input order.
                         if (!a.date || !b.date)
                             return a.date.has_value() && !b.date.has_value();
                         return *a.date > *b.date;
                     });
    return resultat;
}
