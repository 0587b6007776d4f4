#pragma once

class RegistreFonctions;

// Contracts: signerContratNiveau1 records a level-1 signature taken on the shop's device from the
// temporary signing document {contratId}_sig{index}, and signs the contract once every signatory has.
void enregistrerFonctionsContrats(RegistreFonctions& registre);
