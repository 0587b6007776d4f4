#pragma once

#include "app/data/models/ventes/app_vente_resume.h"
#include "platform/cloud/base_documents.h"
#include "platform/economie/montants_vente.h"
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

// The sale's payments, as the shared computation of its amounts takes them.
inline QList<PaiementVente> paiementsVente(const QList<Carte>& paiements)
{
    QList<PaiementVente> liste;
    for (const Carte& p : paiements) {
        const Valeur mode = p.valeur(QStringLiteral("mode"));
        liste.append({mode.estTexte() ? mode.versTexte() : QString(),
                      nombreOuZero(p.valeur(QStringLiteral("montant")))});
    }
    return liste;
}

// What the sale's payments cover, and what of its total they leave unpaid, on the grid of its amounts
// (decimalesDevise: the currency's).
inline RemboursementVente reglementVente(const AppVenteResume& vente, int decimalesDevise)
{
    return remboursementVente(vente.avecTva, decimalesDevise, vente.totalTtc,
                              paiementsVente(vente.paiements));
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
