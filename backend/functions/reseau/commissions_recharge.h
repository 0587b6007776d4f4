#pragma once

#include <QList>
#include <QString>

#include "backend/functions/reseau/grand_livre.h"

class Carte;
class ContexteFonction;

// One account a shop's commissions go to, and its place in the shop's sponsorship.
struct Parrain {
    enum class Niveau { Dealer, Superdealer, Distributeur, Boutique };
    QString compte;
    Niveau niveau;
};

// The shop's sponsors: its dealer_parrain_id actor, that one's parent and the parent's parent (the climb
// stops at a missing actor or parent; an inactive actor gets nothing); without a dealer, the existing
// shop named by parrain_boutique_id.
QList<Parrain>
parrainsDeLaBoutique(ContexteFonction& contexte, const QString& boutiqueId, const Carte& boutique);

// The recharge commissions of config/reseau.commission_recharge_credit on a shop's recharge, booked to
// its sponsors' wallets through the function's ledger: the three actors at pourcentage_dealer,
// pourcentage_superdealer and pourcentage_distributeur, a sponsoring shop at pourcentage_parrain_boutique.
// A level whose percentage is not above 0 gets nothing.
void verserCommissionsRecharge(ContexteFonction& contexte,
                               GrandLivre& livre,
                               const QString& boutiqueId,
                               const Carte& boutique,
                               Centimes montant);
