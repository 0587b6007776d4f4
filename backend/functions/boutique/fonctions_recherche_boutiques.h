#pragma once

class RegistreFonctions;

// The shop search of the network's credit operations (rechercherBoutiquesPourCredit).
void enregistrerFonctionsRechercheBoutiques(RegistreFonctions& registre);
