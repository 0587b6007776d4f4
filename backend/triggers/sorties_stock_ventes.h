#pragma once

struct Declencheur;

// The stock postings of the shops' sales: a sale that becomes "validee" takes each lot share of its
// physical lines, and of the non-service components of its combination lines, from the article's
// stock document. Delivered ("livre"): lots, location and totals lowered, derniere_sortie set and one
// "sortie_vente" movement per share. Paid and set aside ("reserve_paye"): lots, location and
// qte_disponible lowered, qte_reservee raised, no movement. A line without shares lowers the totals
// only. alerte_active is recomputed after each posting.
Declencheur declencheurSortiesStockVentes();
