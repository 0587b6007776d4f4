#pragma once

#include <QString>

class Carte;

// An entry of a shop's `categories` or `unites` catalogue; entries read from the cache take the row's
// id and name.
struct AppCatalogItem {
    QString id;
    QString nom;

    // nom is empty when missing; a nom that is not a text throws ErreurValeur.
    static AppCatalogItem depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppCatalogItem&, const AppCatalogItem&) = default;
};
