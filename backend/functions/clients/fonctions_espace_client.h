#pragma once

class RegistreFonctions;

// The client space's readings, for a caller with a client account (comptes_clients/{uid}): the names of
// the shops of its linked files, and the contracts those files have to sign at level 2.
void enregistrerFonctionsEspaceClient(RegistreFonctions& registre);
