#pragma once

#include <QString>

class Carte;

// One activity sector of the referential secteurs_activite (generated document id).
struct AppSecteurActivite {
    QString id;
    QString nom;       // the id when the document has no nom
    bool actif = true; // true when absent

    // A nom that is not a text or an actif that is not a boolean throws ErreurValeur.
    static AppSecteurActivite depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppSecteurActivite&, const AppSecteurActivite&) = default;
};
