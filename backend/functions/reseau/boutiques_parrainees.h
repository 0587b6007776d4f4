#pragma once

class ContexteFonction;
class QString;

// A dealer's list of sponsored shops (`boutiques_ids`), which also opens those shops to its reads.
// Joining raises `nb_boutiques_total`; leaving keeps it (it counts every shop ever brought).
void inscrireBoutiqueParrainee(ContexteFonction& contexte,
                               const QString& cheminDealer,
                               const QString& boutiqueId);
void retirerBoutiqueParrainee(ContexteFonction& contexte,
                              const QString& cheminDealer,
                              const QString& boutiqueId);
