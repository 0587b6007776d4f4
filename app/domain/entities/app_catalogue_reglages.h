#pragma once

#include <optional>

#include <QString>

#include "platform/values/erreur.h"

class Carte;

// The settings of a shop's public catalogue (boutiques/{id}/catalogue_public/reglages).
struct AppCatalogueReglages {
    bool actif = false;
    std::optional<QString> lienLisible;
    bool vitrineLimiteAtteinte = false;
    bool demandesActives = false;
    std::optional<QString> whatsappNumero; // digits of the international form, without "+"
    bool whatsappActif = false;

    // No document: the defaults. A flag is set only by the boolean true; a text only when non-empty.
    static AppCatalogueReglages depuisFirestore(const std::optional<Carte>& donnees);

    bool operator==(const AppCatalogueReglages&) const = default;
};

// A failure of a catalogue settings call, with the message to show.
class CatalogueException : public Erreur
{
public:
    using Erreur::Erreur;
};
