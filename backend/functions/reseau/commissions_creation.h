#pragma once

#include <QString>

class ContexteFonction;

// The commissions that a sponsored shop brings once it is active. Every date read is the server's. The
// shop's activity window opens jours_activation_boutique days after its creation day (date_creation, set
// by the backend; local days) and lasts fenetre_activite_jours days; an active day is a day on which the
// server validated a sale that still stands (activite_ventes.h), whatever the sale's own date. With
// jours_activite_min_requis active days in the window the shop is active: each of its sponsors
// (parrainsDeLaBoutique) is paid once, through the ledger, a wallet movement of type "commission_creation"
// (the actors, at montant_dealer_enc, montant_superdealer_enc, montant_distributeur_enc of
// commission_creation) or "commission_parrainage_boutique" (a sponsoring shop, at
// commission_parrainage_boutique_enc), with boutique_source_id. The amounts are those of
// config_reseau_pays/{pays_code} where the shop's country overrides the group, else config/reseau; the
// day counts are config/reseau_prive's first (defaults 30, 1 and 30). A level's value is an amount, or a
// rule {type, valeur} whose "pourcentage" applies to the shop's first plan purchase (the level waits for
// it). A window closed with too few active days settles the shop with nothing.
//
// The shop's verdict and each level's payment are keys (CleIdempotence) written in the transaction of
// the payment: a repeated or concurrent evaluation pays nothing twice.
void evaluerCommissionsBoutique(ContexteFonction& contexte, const QString& boutiqueId);

// Sets the actor's nb_boutiques_actives (the shops of its boutiques_ids found active and whose statut is
// "actif") and seuil_retrait_atteint (GrandLivre::seuilRetraitAtteint of its wallet), when they changed.
void mettreAJourCompteursActeur(ContexteFonction& contexte, const QString& acteurId);
