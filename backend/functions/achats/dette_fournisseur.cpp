/*
 * Builds, without executing it, the write that adds a credit purchase to a supplier's debt, or
 * gives none when there is no debt to add.
 */
#include "backend/functions/achats/dette_fournisseur.h"

#include "platform/values/montant_mineur.h"

std::optional<Ecriture> hausseDetteFournisseur(const QString& boutiqueId,
                                               const QString& fournisseurId,
                                               const QString& modePaiement,
                                               MontantMineur montant)
{
    if (modePaiement != QLatin1String("credit_fournisseur") || fournisseurId.isEmpty() || montant.estNul())
        return std::nullopt;
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/%1/fournisseurs/%2").arg(boutiqueId, fournisseurId);
    // The mask is empty and no plain field is set: the increment is the write's whole effect. A
    // debt of 500 raised by 200 becomes 700, without reading it first.
    e.masque = QList<CheminChamp>{};
    e.transformations.append(
        {CheminChamp{{QStringLiteral("solde_dette_enc")}, QStringLiteral("solde_dette_enc")},
         Transformation::Genre::Increment,
         montant.versValeur(),
         {}});
    e.precondition.genre = Precondition::Genre::Existe;
    return e;
}
