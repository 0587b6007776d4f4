#pragma once

class RegistreFonctions;

// genererNumeroFacture ({boutiqueId} → {numero}): the shop's next invoice number, "FAC-" + the
// calendar year of the backend's clock + "-" + a six-digit sequence that restarts at 000001 each year
// ("FAC-2026-000001"). The counter, boutiques/{b}/compteurs/factures ({annee, dernier}), is written by
// this function only, in its transaction. Callers: the shop's owner or a member, or an employee
// holding creer_vente of module caisse.
void enregistrerFonctionsVentes(RegistreFonctions& registre);
