#pragma once

#include <optional>

#include <QString>

class ContexteFonction;
class RegistreFonctions;

// The shop's on-site ordering (boutiques/{id}/catalogue_public/sur_place) and its tablets' tokens
// (jetons_sur_place/{id}, never readable by a client: only a keyed hash of each secret is kept):
// - lireSurPlaceBoutique ({boutiqueId} → {actif}): the owner or a super-administrator;
// - definirSurPlaceBoutique ({boutiqueId, actif} → {actif}): the supra_admin claim only; switching off
//   keeps the tokens, which every check refuses while the mode is off;
// - listerJetonsSurPlace ({boutiqueId} → {jetons}): owner; dates in ms, newest first;
// - creerJetonSurPlace ({boutiqueId, libelle} → {jetonId, jeton, lienComplet?}): owner; the mode on, at
//   most 5 active, a label of 2 to 40 characters; the secret is returned once, in the link's fragment;
// - revoquerJetonSurPlace ({boutiqueId, jetonId}): owner; an unknown token NOT_FOUND, a revoked one
//   unchanged.
void enregistrerFonctionsSurPlace(RegistreFonctions& registre);

// The check of a tablet's secret: the id of the active token of an on-site shop it matches, else none.
std::optional<QString> verifierJetonSurPlace(ContexteFonction& contexte, const QString& jeton);
