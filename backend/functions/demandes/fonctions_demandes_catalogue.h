#pragma once

class RegistreFonctions;

// convertirDemandeCatalogue ({boutiqueId, demandeId, appareilId, terminer, elements [{type, id,
// article_id?}], client_id?, fiche_creee?} → {}): records, in one transaction, what a public-catalogue
// request became. Callers: the owner, or a member or employee holding traiter_demandes_catalogue of module
// caisse. The request must exist, not be anonymised and be "acceptee". client_id names an existing client
// file and is written once (the same id again changes nothing, another one is refused), with fiche_creee;
// each element (rdv, bc_client, vente or devis) names an existing document and is appended once to
// conversion.elements. A call that changes something sets conversion.auteur_id and conversion.date (the
// backend's time); terminer sets statut "convertie". A call whose effect already stands, also on a
// request already "convertie", succeeds and writes nothing, so a lost answer may be sent again.
void enregistrerFonctionsDemandesCatalogue(RegistreFonctions& registre);
