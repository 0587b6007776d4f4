#pragma once

class RegistreFonctions;

// The dealer recruitment's functions: the preselected candidate's exam (start or resume, one answer,
// submission and score).
void enregistrerFonctionsRecrutement(RegistreFonctions& registre);
