/*
 * Builds an expense payment from a stored document: the id comes from the caller, the amount
 * defaults to 0, and a missing date stays empty rather than becoming now.
 */
#include "app/data/models/money/app_paiement_charge.h"

#include "app/domain/entities/lecture_champs.h"

AppPaiementCharge AppPaiementCharge::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Paiement de charge");
    AppPaiementCharge p;
    p.id = id;
    p.montantEnc = lireNombre(donnees, QStringLiteral("montant_enc"), Nombre(0), quoi);
    p.modePaiement =
        lireTexte(donnees, QStringLiteral("mode_paiement"), QStringLiteral("administration"), quoi);
    p.date = lireDateLocaleOptionnelle(donnees, QStringLiteral("date"), quoi);
    return p;
}
