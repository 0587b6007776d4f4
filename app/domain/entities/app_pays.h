#pragma once

#include <optional>

#include <QString>

class Carte;

// One country of the referential pays (document id = the ISO code).
struct AppPays {
    QString code;
    QString nom;                             // the code when the document has no nom
    QString indicatif;                       // "" when absent
    std::optional<QString> deviseCodeDefaut; // none unless a non-empty text
    QString langueDefaut = QStringLiteral("fr");
    bool zeroApresIndicatif = false; // true only for the boolean true
    bool actif = true;
    std::optional<QString> drapeau; // none unless a non-empty text

    // A nom, indicatif or langue_defaut that is not a text, or an actif that is not a boolean, throws
    // ErreurValeur; the other fields never fail.
    static AppPays depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppPays&, const AppPays&) = default;
};
