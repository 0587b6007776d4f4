#pragma once

#include "backend/store/magasin_documents.h"

// A supplier reception a till creates (boutiques/{b}/receptions/{r}), checked inside its commit against
// its order (PERMISSION_DENIED otherwise): the order exists and is neither "brouillon" nor "annule" (one
// received in full meanwhile still takes a reception queued offline), and each line is an article of that
// order. The quantities and real prices stay the receiver's.
void controlerReception(const MagasinDocuments::ChangementValidation& changement,
                        const MagasinDocuments::LecteurValidation& lire);
