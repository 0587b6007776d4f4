#pragma once

#include "backend/store/magasin_documents.h"

// What the commissions of sponsored shops read, dated by the server inside the commit that writes it:
// - a shop created by a client takes the commit's time as date_creation, whatever it sent;
// - a sale becoming "validee" leaves boutiques/{b}/activite_ventes/{venteId} holding jour, the server's
//   local day of that commit ("yyyy-MM-dd"; an offline sale counts on the day it reached the server),
//   and date; the sale's cancellation removes it. The sale's own date (the device's) plays no part.
QList<Ecriture> activiteCommissions(const MagasinDocuments::ChangementValidation& changement,
                                    const MagasinDocuments::LecteurValidation& lire);
