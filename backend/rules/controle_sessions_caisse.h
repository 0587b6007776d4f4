#pragma once

#include "backend/store/magasin_documents.h"

// What a till's commit may write of a cash session (boutiques/{b}/sessions_caisse/{s}), checked inside
// that commit; a mismatch refuses it (PERMISSION_DENIED). The figures of the session are the server's:
// - ventes_comptees and ventes_tardives are never written by a till;
// - montant_attendu_enc and ecart_caisse_enc stay as they are (none at the opening) until the closing;
//   at the closing, with an opening float and a counted cash, they are the float plus the session's cash
//   movements (especesAttendues), and the counted cash less that; without either, none.
void controlerSessionCaisse(const MagasinDocuments::ChangementValidation& changement,
                            const MagasinDocuments::LecteurValidation& lire);
