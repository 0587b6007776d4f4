#pragma once

#include <QString>

class Carte;

// Link of a client account to one shop's client file (an entry of fiches_liees of comptes_clients/{uid}).
struct AppFicheClientLiee {
    QString boutiqueId;
    QString clientId;

    // "" for a missing boutique_id or client_id; a field that is not a text throws ErreurValeur.
    static AppFicheClientLiee depuisMap(const Carte& entree);

    friend bool operator==(const AppFicheClientLiee&, const AppFicheClientLiee&) = default;
};
