/*
 * Builds a payment's stored map; the date comes from the caller because the payment itself holds
 * none.
 */
#include "app/data/models/ventes/app_paiement.h"

#include "platform/values/horodatage.h"

Carte AppPaiement::versFirestore(const Horodatage& date) const
{
    return Carte{
        {QStringLiteral("mode"), mode},
        {QStringLiteral("montant"), montant.versValeur()},
        {QStringLiteral("date"), date},
        {QStringLiteral("reference"), reference ? Valeur(*reference) : Valeur(nullptr)},
    };
}
