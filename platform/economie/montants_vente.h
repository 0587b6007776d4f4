#pragma once

#include <QList>
#include <QString>

#include "platform/economie/calcul_totaux.h"
#include "platform/values/montant_mineur.h"

// The amounts of a sale, computed alike by the till that writes them and the server that checks them.
// With VAT on they are counted in the currency's minor units; with VAT off nothing is rounded, so they
// are counted in millionths (decimalesQuantite), the precision of a quantity times a price.

struct PaiementVente {
    QString mode; // "avoir" for a credit note
    Nombre montant;
};

struct MontantsVente {
    ResultatTotaux totaux;
    MontantMineur paye;  // every payment
    MontantMineur avoir; // the payments by credit note
    MontantMineur reste; // solde_restant: the total less the payments, 0 when they cover it
};

// The decimals a sale's amounts are counted in.
int decimalesMontantsVente(bool avecTva, int decimalesDevise);

// Throws CalculTvaException as calculerTotaux does, ErreurValeur for an amount out of bounds.
MontantsVente calculerMontantsVente(bool avecTva,
                                    int decimalesDevise,
                                    const QList<LigneTotaux>& lignes,
                                    const QString& modePrix,
                                    Nombre remiseGlobale,
                                    const QList<PaiementVente>& paiements);

// The same from a stored sale's fields (lignes, paiements, avec_tva, mode_prix, remise_globale).
MontantsVente montantsDeLaVente(const Carte& vente, int decimalesDevise);
// A stored sale's payments (mode, montant; a missing amount as 0).
QList<PaiementVente> paiementsDeLaVente(const Carte& vente);

// What a cancellation refunds, and what of the total it leaves unpaid (0 when the payments cover it).
struct RemboursementVente {
    MontantMineur rembourse;
    MontantMineur impaye;
};
RemboursementVente
remboursementVente(bool avecTva, int decimalesDevise, Nombre totalTtc, const QList<PaiementVente>& paiements);

// A balance less a repayment, exactly as the balance is stored (1199.5 − 100 gives 1099.5).
Nombre soldeApresRemboursement(Nombre solde, Nombre montant);
