#pragma once

#include "backend/store/magasin_documents.h"

// The stock postings of the shops' sales, made inside the commit that writes the sale, so that the
// check and the posting see the same stock and no interleaving of tills takes a quantity below 0.
// A sale that becomes "validee" takes each lot share of its physical lines, and of the non-service
// components of its combination lines, from the article's stock document; the commit is refused
// (FAILED_PRECONDITION, "Stock insuffisant pour …") when qte_disponible, the location or the lot of a
// share holds less (for a share without lot, the location's quantity outside its lots). Delivered ("livre"):
// lots, location and totals lowered, derniere_sortie set and one "sortie_vente" movement per share. Paid and
// set aside ("reserve_paye"): lots, location and qte_disponible lowered, qte_reservee raised, no movement. A
// line without shares lowers the totals only. A validated sale cancelled gives back the same shares (lot
// entries recreated when gone, location and totals raised, one "annulation_vente" movement each; set-aside
// goods back to qte_disponible), rental lines still "en_cours" left out. Set-aside goods delivered:
// qte_reservee and qte_totale lowered and the "sortie_vente" movements. alerte_active is recomputed after
// each posting.
QList<Ecriture> sortiesStockDeLaVente(const MagasinDocuments::ChangementValidation& changement,
                                      const MagasinDocuments::LecteurValidation& lire);

// The invoice number of a sale refused at its commit, recorded as void in its counter, so that the gap
// it leaves is explained (none when the sale has no number): the trace of the refusal.
QList<Ecriture> numeroFactureAnnule(const QString& boutiqueId, const Carte& vente);
