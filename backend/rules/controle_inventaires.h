#pragma once

#include "backend/store/magasin_documents.h"

// What a till's commit may write of an inventory (boutiques/{b}/inventaires/{i}), checked inside that
// commit (PERMISSION_DENIED otherwise), so that its adjustment is posted once and from the server's
// figures:
// - created with date_creation the commit's time and, for each line, the theoretical quantity of the
//   article's stock document (qte_totale, or the location's quantity for a partial inventory on a
//   location) and, for its lots counted one by one, the quantities of the stock's lots there in order;
//   then date_creation and every theoretical quantity as they were, no line added;
// - counts of 0 or more;
// - once "valide", never changed but for its report's pdf_url (a validation the backend refuses sets it back
// to "en_cours" itself, and
//   it may be validated again).
void controlerInventaire(const MagasinDocuments::ChangementValidation& changement,
                         const MagasinDocuments::LecteurValidation& lire);
