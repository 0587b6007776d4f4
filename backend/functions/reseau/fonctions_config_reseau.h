#pragma once

class RegistreFonctions;

// The network parameters: definirConfigReseau (global or one country's overrides, administrators only)
// and lireBaremeReseau (the scale applied, for an active network actor).
void enregistrerFonctionsConfigReseau(RegistreFonctions& registre);
