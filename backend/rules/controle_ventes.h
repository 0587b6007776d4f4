#pragma once

#include "backend/store/magasin_documents.h"

// What a till's commit may claim of a sale (boutiques/{b}/ventes/{v}), checked inside that commit
// against the sale's own content and the store; a mismatch refuses the commit (PERMISSION_DENIED), the
// sale's invoice number then recorded as void. Writes of the server's own functions are not checked.
// - A sale validated here (created so or revalidated): each line's quantity above 0; its type that of
//   the stored article (a combination's components those of its article, each non-service component at
//   its quantity times the line's); the shares of a physical line, or component, each above 0 and
//   summing to its quantity (none only when the article's stock lies at no location); total_ht, total_ttc,
//   base_ht, montant_tva and solde_restant those of calculerMontantsVente over its lines, discount and
//   payments; a session, when named, one of the sale's employee; a surplus put to the client's credit notes
//   only on a sale paid in full with a cash payment, for a client who is not the walk-in client, with the
//   till's autoriser_surplus_vers_avoir on.
// - A cancellation refunds exactly what remboursementVente gives, one way: "direct" without a credit note,
//   or "avoir" with the credit note of that amount created for it.
void controlerVente(const MagasinDocuments::ChangementValidation& changement,
                    const MagasinDocuments::LecteurValidation& lire);
