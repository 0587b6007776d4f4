#pragma once

struct Declencheur;

// What the backend does with an inventory (boutiques/{b}/inventaires/{id}) whose statut turns "valide".
// Refused, statut back to "en_cours" (date_validation null, modif_timestamp), when a stock movement of the
// shop for one of its articles is later than its date_creation. Otherwise each counted line whose gap is
// not 0 or whose lots were counted differently adjusts the article's stock document: each lot counted
// differently sets the matching lot (by number, in order, at the filter's location for a partial
// inventory on a location) and its location; the rest of the gap goes to the filter's location, else to
// the location holding the most of the article, else to its preferred location, a loss never taking a
// location below 0; totals follow, and one "ajustement" movement per line (document_type "inventaire",
// employe_id the inventory's auteur_id).
Declencheur declencheurAjustementsInventaires();
