#pragma once

struct Declencheur;

// The stock postings of the shops' sales: a sale that becomes "validee" takes each lot share of its
// physical lines, and of the non-service components of its combination lines, from the article's
// stock document. Delivered ("livre"): lots, location and totals lowered, derniere_sortie set and one
// "sortie_vente" movement per share. Paid and set aside ("reserve_paye"): lots, location and
// qte_disponible lowered, qte_reservee raised, no movement. A line without shares lowers the totals
// only. A validated sale cancelled gives back the same shares (lot entries recreated when gone,
// location and totals raised, one "annulation_vente" movement each; set-aside goods back to
// qte_disponible), rental lines still "en_cours" left out. Set-aside goods delivered: qte_reservee and
// qte_totale lowered and the "sortie_vente" movements. alerte_active is recomputed after each posting.
Declencheur declencheurSortiesStockVentes();
