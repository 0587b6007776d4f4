#pragma once

#include <QString>

class Carte;

// An entry of any per-shop collection read by the backend catalogue field.
struct AppCatalogItemFirestore {
    QString id;
    QString nom;

    // nom is empty when missing; a nom that is not a text throws ErreurValeur.
    static AppCatalogItemFirestore depuisFirestore(const QString& id, const Carte& donnees);
};
