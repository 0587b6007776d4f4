#pragma once

class RegistreFonctions;

// resoudreNomsCollaborateurs ({boutiqueId, uids} → {noms}): the display names of a shop's collaborators
// for its owner, members and employees, read only. The owner's is `nom` of utilisateurs/{uid}, an
// employee's `nom` of boutiques/{id}/employes/{uid}; a uid without a name is left out. At most 100 uids.
void enregistrerFonctionsNomsCollaborateurs(RegistreFonctions& registre);
