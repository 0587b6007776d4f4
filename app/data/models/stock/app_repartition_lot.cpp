/*
 * Converts lot allocations into the maps and lists that get stored. A component's map nests the
 * list of its lot shares, and that list is built from each share's own map, so a change to the
 * share's keys shows in both places. Nothing here checks that the shares add up to the total.
 */
#include "app/data/models/stock/app_repartition_lot.h"

namespace
{

// Keeps the key in the map with an explicit null when there is no text. A present but empty text
// stays "".
Valeur texteOuNul(const std::optional<QString>& texte)
{
    return texte ? Valeur(*texte) : Valeur(nullptr);
}

} // namespace

Carte AppRepartitionLot::versFirestore() const
{
    return Carte{
        {QStringLiteral("emplacement_id"), emplacementId},
        {QStringLiteral("num_lot"), texteOuNul(numLot)},
        {QStringLiteral("quantite"), quantite.versValeur()},
        {QStringLiteral("date_expiration"),
         dateExpiration ? Valeur(dateExpiration->toMSecsSinceEpoch()) : Valeur(nullptr)},
        {QStringLiteral("num_serie"), texteOuNul(numSerie)},
        {QStringLiteral("numero_bl"), texteOuNul(numeroBl)},
    };
}

Carte AppRepartitionComposant::versFirestore() const
{
    return Carte{
        {QStringLiteral("article_composant_id"), articleComposantId},
        {QStringLiteral("nom_composant"), nomComposant},
        {QStringLiteral("quantite_totale"), quantiteTotale.versValeur()},
        {QStringLiteral("est_service"), estService},
        {QStringLiteral("repartition"), Valeur(repartitionVersFirestore(repartition))},
    };
}

// An empty input gives an empty list, not null, which is what a service component stores.
Liste repartitionVersFirestore(const QList<AppRepartitionLot>& parts)
{
    Liste liste;
    for (const AppRepartitionLot& part : parts)
        liste.push_back(Valeur(part.versFirestore()));
    return liste;
}
