#pragma once

#include <optional>

class Carte;

// What a write of a sale changes for its postings.
enum class ChangementVente {
    Validation, // now "validee" (created so, replayed, or revalidated after a stock conflict)
    Annulation, // a validated sale cancelled
    Livraison,  // validated, its set-aside goods handed over
};

// The change from the sale as it was (absent when created) to the sale as written, none for the
// others. A sale without statut is "validee".
std::optional<ChangementVente> changementDeVente(const std::optional<Carte>& avant, const Carte& apres);
