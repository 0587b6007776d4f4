#pragma once

struct Declencheur;

// The daily aggregates of the shops' sales, credit notes and receivable repayments, on the local date
// of the document's `date` (a credit note's `date_creation`); a document without a timestamp there posts
// nothing. A sale
// becoming "validee" adds ca_enc (base_ht, else the lines' HT less the global discount), cogs_enc
// (prf_enc × qte of the non-service lines), nb_ventes 1, remises_enc (line and global discounts HT) and,
// with VAT on, tva_collectee_enc (total_ttc − base_ht); a validated sale cancelled takes the same back.
// A credit note created adds its montant_enc to avoirs_emis_enc, a receivable repayment created
// (clients/{c}/remboursements_creance/{r}) its montant_enc to remboursements_creance_enc. A wrongly typed
// amount posts nothing (logged), leaving the commit's other postings.
Declencheur declencheurAgregatsVentes();
