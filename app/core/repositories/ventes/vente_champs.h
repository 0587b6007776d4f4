#pragma once

#include "app/data/models/ventes/app_vente_resume.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/erreur.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// Field values the sales repository's writes share.
namespace vente_champs
{

inline Nombre nombreOuZero(const Valeur& v)
{
    return v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0);
}

inline Valeur increment(Nombre n)
{
    return Valeur(Sentinelle::incrementer(n.versValeur()));
}

inline Valeur heureServeur()
{
    return Valeur(Sentinelle::heureServeur());
}

// The sum of the sale's payments in the currency's minor units.
inline MontantMineur montantPaye(const AppVenteResume& vente, int decimales)
{
    MontantMineur total(Nombre(0), decimales);
    for (const Carte& paiement : vente.paiements)
        total += MontantMineur::depuisValeur(paiement.valeur(QStringLiteral("montant")), decimales);
    return total;
}

// A revalidation applies only to a sale still stored in stock conflict.
inline void exigerConflitStock(const InstantaneDocument& vente)
{
    const Valeur statut = vente.existe() ? vente.donnees().valeur(QStringLiteral("statut")) : Valeur();
    if (!statut.estTexte() || statut.versTexte() != QLatin1String("conflit_stock"))
        throw Erreur(QStringLiteral(
            "Cette vente n'est plus en conflit de stock : actualisez-la avant de la revalider."));
}

} // namespace vente_champs
