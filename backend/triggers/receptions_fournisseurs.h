#pragma once

struct Declencheur;

// The postings of a new supplier reception (boutiques/{b}/receptions/{id}), in one commit: per line,
// the stock entry and its "entree_reception" movement, and for goods the article's cost prices
// (prp_enc by the weighted average, prf_enc, marge_enc, modif_timestamp); on credit, the supplier's
// debt raised by Σ q × price; that sum, paid or not, added to achats_enc of the reception day's
// aggregate; the order moved to "en_cours_reception" or "receptionne_totalement"
// from all of its receptions. A reception rewritten later posts nothing more.
Declencheur declencheurReceptionsFournisseurs();
