/*
 * Delegates the reading to the two network movement types and keeps a subset of their fields, so
 * defaults and type errors are decided there.
 */
#include "app/data/models/forfaits/app_mouvements_boutique.h"

#include "app/data/models/reseau/app_mouvements_reseau.h"

// A shop's movements are read as a network actor's, whose fields they share.

AppMouvementCreditTalvo AppMouvementCreditTalvo::depuisFirestore(const QString& id, const Carte& donnees)
{
    const AppMouvementCreditTalvoReseau m = AppMouvementCreditTalvoReseau::depuisFirestore(id, donnees);
    return {m.id, m.type, m.montant, m.date};
}

AppMouvementWalletBoutique AppMouvementWalletBoutique::depuisFirestore(const QString& id,
                                                                       const Carte& donnees)
{
    const AppMouvementWallet m = AppMouvementWallet::depuisFirestore(id, donnees);
    // Filled by position: m.montant lands in montantEnc, and the order must follow the struct's
    // declaration.
    return {m.id, m.type, m.montant, m.statut, m.date};
}
