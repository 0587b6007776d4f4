#pragma once

class RegistreFonctions;

// The dealer recruitment's functions: the preselected candidate's exam (start or resume, one answer,
// submission and score), the operators' status changes and validation of a candidate, and the
// acceptance of the dealer contract.
void enregistrerFonctionsRecrutement(RegistreFonctions& registre);
