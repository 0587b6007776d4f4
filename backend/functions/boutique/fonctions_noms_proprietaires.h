#pragma once

class RegistreFonctions;

// resoudreNomsProprietaires: the display names of shop owners, for the platform's operators.
void enregistrerFonctionsNomsProprietaires(RegistreFonctions& registre);
