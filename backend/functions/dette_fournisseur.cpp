/*
 * Builds the write that increments a supplier's debt, or nothing when no supplier credit is
 * involved; the caller has to submit it.
 */
#include "backend/functions/dette_fournisseur.h"

#include "backend/functions/prix_revient.h"

std::optional<Ecriture> hausseDetteFournisseur(const QString& boutiqueId,
                                               const QString& fournisseurId,
                                               const QString& modePaiement,
                                               double montant)
{
    if (modePaiement != QLatin1String("credit_fournisseur") || fournisseurId.isEmpty() || montant == 0)
        return std::nullopt;
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/%1/fournisseurs/%2").arg(boutiqueId, fournisseurId);
    // The mask is present but empty: the balance changes through the increment alone.
    e.masque = QList<CheminChamp>{};
    e.transformations.append(
        {CheminChamp{{QStringLiteral("solde_dette_enc")}, QStringLiteral("solde_dette_enc")},
         Transformation::Genre::Increment,
         montantStocke(montant),
         {}});
    // Requires the supplier's document to exist, so the increment cannot create one.
    e.precondition.genre = Precondition::Genre::Existe;
    return e;
}
