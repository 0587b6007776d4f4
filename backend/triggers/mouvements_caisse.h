#pragma once

#include <optional>

#include <QString>

#include "backend/store/ecriture.h"
#include "backend/store/magasin_documents.h"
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

// The cash of the shops' sales, decided inside the commit that writes them:
// - a sale of an open session that becomes "validee" posts one encaissement_vente per payment not by
//   credit note and raises the session's total_ventes_enc and nb_ventes, once per sale (ventes_comptees);
//   a sale naming a session closed by its commit (an offline sale replayed late) is stored and books
//   nothing: a closed session never changes;
// - a cancelled sale is never validated again; cancelled, a sale of an open session lowers its counters;
// - a cash surplus kept as a credit note (motif "surplus_paiement") is booked as cash in to the sale's
//   open session, once;
// - a closed session and its movements take no further write.
QList<Ecriture> caisseDeLaVente(const MagasinDocuments::ChangementValidation& changement,
                                const MagasinDocuments::LecteurValidation& lire);

// After the commit: a sale cancelled with a direct refund posts one remboursement_direct into the
// cancelling user's open session, when there is one (a refund by credit note leaves the cash in the
// drawer and books nothing).
Declencheur declencheurRemboursementsDirects();
