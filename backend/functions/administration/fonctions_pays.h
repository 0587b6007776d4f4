#pragma once

class RegistreFonctions;

// The bounds of the country-code migration.
struct ParametresMigrationPays {
    int plafondParCollection = 1000; // documents read per collection
    int lignesMax = 100;             // lines and values of each reported list
    int ecrituresMaxParAppel = 500;  // documents written by one call (one commit, 500 at most)
};

// The country-code migration of shops and network actors, for the super-administrator:
// simulerMigrationPays (the dry run) and appliquerMigrationPays (writes pays_code only).
void enregistrerFonctionsPays(RegistreFonctions& registre, ParametresMigrationPays parametres = {});
