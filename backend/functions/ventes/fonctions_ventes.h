#pragma once

class RegistreFonctions;

// genererNumeroFacture ({boutiqueId} → {numero}): the shop's next invoice number, "FAC-" + the
// calendar year of the backend's clock + "-" + a six-digit sequence that restarts at 000001 each year
// ("FAC-2026-000001"). The counter, boutiques/{b}/compteurs/factures ({annee, dernier}), is written by
// this function only, in its transaction. Callers: the shop's owner or a member, or an employee
// holding creer_vente of module caisse.
//
// genererNumeroDevis ({boutiqueId} → {numero}): the shop's next quote number, "DEV-" + the calendar year
// of the backend's clock + "-" + the sequence padded to at least four digits, restarting at 0001 each year
// ("DEV-2026-0001", then "DEV-2026-10000" after 9999). The counter, boutiques/{b}/compteurs/devis
// ({annee, dernier}), is written by this function only. A number drawn for a quote that is then not
// stored is skipped. Callers: the owner, a member, or an employee holding creer_devis of module caisse.
//
// terminerLocation ({boutiqueId, venteId, articleCombinaisonId, appareilId} → {}): the first line of the
// sale for that combination still "en_cours" gives its rented components back by their shares (lot
// entries recreated when gone, location and totals raised, one "entree_retour_location" movement each)
// and becomes "terminee", in one transaction. A sale whose lines of that article are all ended is left
// as it is (a repeated call). No sale, or no line of that article: NOT_FOUND. Callers: the owner, a
// member, or an employee holding confirmer_livraison of module stock.
void enregistrerFonctionsVentes(RegistreFonctions& registre);
