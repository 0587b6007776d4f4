#pragma once

#include <optional>

#include <QString>

#include "backend/store/ecriture.h"
#include "platform/values/valeur.h"

struct Declencheur;

// One cash movement of a session, boutiques/{b}/sessions_caisse/{s}/mouvements_financiers/{id}.
struct MouvementCaisse {
    QString type;      // encaissement_vente, remboursement_direct, entree_tresorerie, sortie_tresorerie
    Valeur montantEnc; // a positive number
    QString mode;      // especes, carte, mobile_money, virement, cheque
    Valeur date;       // a timestamp
    std::optional<QString> referenceDocumentId;
};

// The creation of the movement under a new id, for the commit that causes it (server functions and
// triggers alike).
Ecriture ecritureMouvementCaisse(const QString& boutiqueId,
                                 const QString& sessionId,
                                 const MouvementCaisse& mouvement);

// The cash movements of the shops' sales: a sale of a session that becomes "validee" posts one
// encaissement_vente per payment not by credit note and raises the session's total_ventes_enc and
// nb_ventes; a sale cancelled with a direct refund posts a remboursement_direct into the cancelling
// user's open session, when there is one.
Declencheur declencheurCaisseDesVentes();
