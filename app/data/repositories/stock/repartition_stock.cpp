/*
 * Works out which lots and locations a quantity can be taken from, without changing the stock
 * document. Both partsDisponibles and suggererParts first turn the raw lots into typed shares,
 * then ask quantitesSansLot what each location holds beyond its lots. Lots are used before
 * lot-less quantities in both. Malformed fields are read as absent or zero and do not raise an
 * error.
 */
#include "app/data/repositories/stock/repartition_stock.h"

#include <algorithm>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

std::optional<QString> texteOptionnel(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? std::optional<QString>(v.versTexte()) : std::nullopt;
}

Nombre nombreOuZero(const Valeur& v)
{
    return v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0);
}

AppRepartitionLot lotDepuisEntree(const Carte& entree)
{
    AppRepartitionLot lot;
    lot.numLot = texteOptionnel(entree, QStringLiteral("num_lot"));
    lot.emplacementId = texteOptionnel(entree, QStringLiteral("emplacement_id")).value_or(QString());
    lot.quantite = nombreOuZero(entree.valeur(QStringLiteral("qte")));
    const Valeur expiration = entree.valeur(QStringLiteral("date_exp"));
    if (expiration.estHorodatage())
        lot.dateExpiration = expiration.versHorodatage().versQDateTimeLocale();
    lot.numSerie = texteOptionnel(entree, QStringLiteral("num_serie"));
    lot.numeroBl = texteOptionnel(entree, QStringLiteral("numero_bl"));
    return lot;
}

QList<AppRepartitionLot> lotsDuStock(const Carte& stock)
{
    QList<AppRepartitionLot> lots;
    const Valeur valeur = stock.valeur(QStringLiteral("lots"));
    if (!valeur.estListe())
        return lots;
    // An entry that is not a map still yields a lot, with quantity zero, which both callers then
    // skip.
    for (const Valeur& entree : valeur.liste())
        lots.append(lotDepuisEntree(entree.estCarte() ? entree.carte() : Carte{}));
    return lots;
}

struct Emplacement {
    QString id;
    Nombre quantite;
};

// par_emplacement in stored order, each quantity less the lots' at that location.
QList<Emplacement> quantitesSansLot(const Carte& stock, const QList<AppRepartitionLot>& lots)
{
    QList<Emplacement> emplacements;
    const Valeur parEmplacement = stock.valeur(QStringLiteral("par_emplacement"));
    if (!parEmplacement.estCarte())
        return emplacements;
    for (const auto& [id, quantite] : parEmplacement.carte()) {
        Nombre reste = nombreOuZero(quantite);
        // With 10 at a location and lots of 4 and 3 there, 3 remain without a lot. The result can
        // be zero or negative when the lots reach or exceed the location's quantity, so callers
        // keep only those above zero.
        for (const AppRepartitionLot& lot : lots)
            if (lot.emplacementId == id)
                reste -= lot.quantite;
        emplacements.append({id, reste});
    }
    return emplacements;
}

AppRepartitionLot partSansLot(const QString& emplacementId, Nombre quantite)
{
    AppRepartitionLot part;
    part.emplacementId = emplacementId;
    part.quantite = quantite;
    return part;
}

QList<AppRepartitionLot> ordonner(QList<AppRepartitionLot> lots, const QString& strategie)
{
    if (strategie == QLatin1String("lifo"))
        std::reverse(lots.begin(), lots.end());
    else if (strategie == QLatin1String("fefo"))
        std::stable_sort(lots.begin(), lots.end(),
                         [](const AppRepartitionLot& a, const AppRepartitionLot& b) {
                             // A dated lot goes before an undated one. Two undated lots compare as
                             // equal, and the stable sort then keeps their stored order, as it
                             // does for equal dates.
                             if (!a.dateExpiration || !b.dateExpiration)
                                 return a.dateExpiration.has_value() && !b.dateExpiration.has_value();
                             return *a.dateExpiration < *b.dateExpiration;
                         });
    return lots;
}

} // namespace

QList<AppRepartitionLot> partsDisponibles(const Carte& stock)
{
    const QList<AppRepartitionLot> lots = lotsDuStock(stock);
    QList<AppRepartitionLot> parts;
    for (const AppRepartitionLot& lot : lots)
        if (lot.quantite > Nombre(0))
            parts.append(lot);
    for (const Emplacement& e : quantitesSansLot(stock, lots))
        if (e.quantite > Nombre(0))
            parts.append(partSansLot(e.id, e.quantite));
    return parts;
}

QList<AppRepartitionLot> suggererParts(const Carte& stock, Nombre quantite, const QString& strategie)
{
    if (quantite <= Nombre(0))
        return {};
    // Kept in stored form because quantitesSansLot needs the full quantities; ordonner works on
    // its own copy. With lots of 4 and 3 at a location holding 10, asking for 9 takes 4, 3, then 2
    // without a lot. Asking for 12 leaves 2 uncovered and returns an empty list.
    const QList<AppRepartitionLot> lots = lotsDuStock(stock);
    QList<AppRepartitionLot> parts;
    Nombre reste = quantite;
    for (const AppRepartitionLot& lot : ordonner(lots, strategie)) {
        if (reste <= Nombre(0))
            break;
        // Skipping these matters for negative lots too: taking one would make reste grow.
        if (lot.quantite <= Nombre(0))
            continue;
        AppRepartitionLot part = lot;
        part.quantite = std::min(reste, lot.quantite);
        reste -= part.quantite;
        parts.append(part);
    }
    // Receives the untouched lots, not the shares taken, so units belonging to a lot are not
    // offered a second time as lot-less.
    for (const Emplacement& e : quantitesSansLot(stock, lots)) {
        if (reste <= Nombre(0))
            break;
        if (e.quantite <= Nombre(0))
            continue;
        const Nombre prise = std::min(reste, e.quantite);
        reste -= prise;
        parts.append(partSansLot(e.id, prise));
    }
    if (reste > Nombre(0))
        return {};
    return parts;
}

Nombre quantiteDesParts(const QList<AppRepartitionLot>& parts)
{
    Nombre total;
    for (const AppRepartitionLot& part : parts)
        total += part.quantite;
    return total;
}
