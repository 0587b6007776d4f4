#pragma once

class RegistreFonctions;

// The dealer recruitment's functions: the preselected candidate's exam (start or resume, one answer,
// submission and score) and the operators' status changes of a candidate.
void enregistrerFonctionsRecrutement(RegistreFonctions& registre);
