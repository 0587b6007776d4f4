#pragma once

#include <QString>

#include "backend/functions/grand_livre.h"

class Carte;
class ContexteFonction;

// The recharge commissions of config/reseau.commission_recharge_credit on a shop's recharge, booked to
// wallets through the function's ledger: the shop's dealer_parrain_id actor, its parent and that one's
// parent at pourcentage_dealer, pourcentage_superdealer and pourcentage_distributeur; else the shop named
// by parrain_boutique_id at pourcentage_parrain_boutique. A level whose account is missing, inactive or
// whose percentage is not above 0 gets nothing.
void verserCommissionsRecharge(ContexteFonction& contexte,
                               GrandLivre& livre,
                               const QString& boutiqueId,
                               const Carte& boutique,
                               Centimes montant);
