#pragma once

class RegistreFonctions;

// Service jobs: cloturerPrestation closes a running job and freezes the total of the expenses linked to it.
void enregistrerFonctionsPrestations(RegistreFonctions& registre);
