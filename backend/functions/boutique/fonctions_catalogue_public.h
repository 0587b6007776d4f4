#pragma once

class RegistreFonctions;

// The settings of a shop's public catalogue (boutiques/{id}/catalogue_public/reglages), written by these
// functions only, each for the shop's owner only and answering {}:
// - definirLienCatalogue ({boutiqueId, lien, appareilId}): a valid slug, unique across shops through
//   liens_catalogue/{slug} (the previous slug released in the same transaction);
// - definirCatalogueActif ({boutiqueId, actif, appareilId}): switching on needs a stored slug;
// - definirDemandesActives ({boutiqueId, actif, appareilId}): switching on needs an active catalogue;
// - definirWhatsappCatalogue ({boutiqueId, numero, actif, appareilId}): "" or 8 to 15 digits; the button
//   needs a number.
void enregistrerFonctionsCataloguePublic(RegistreFonctions& registre);
