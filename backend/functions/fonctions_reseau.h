#pragma once

class RegistreFonctions;

// The network actors' functions: marquerInformationsLuesReseau.
void enregistrerFonctionsReseau(RegistreFonctions& registre);
