#pragma once

#include <QList>
#include <QString>

class Carte;

// One currency of the referential `devises` (document id = the code).
struct AppDevise {
    QString code;
    QString nom;
    QString symbole;
    QString positionSymbole = QStringLiteral("apres"); // "avant" or "apres"
    int decimales = 0;
    QString separateurMilliers = QStringLiteral(" ");
    bool actif = true;

    // From a document id and its fields, a missing field taking its default (the values above; nom and
    // symbole default to the code). A field of the wrong type throws ErreurValeur.
    static AppDevise depuisFirestore(const QString& id, const Carte& donnees);

    // The currency's own fields, in this order: nom, symbole, position_symbole, decimales,
    // separateur_milliers, actif (the writers add the audit fields).
    Carte versMap() const;

    friend bool operator==(const AppDevise&, const AppDevise&) = default;
};

// The built-in currency used when a shop's currency cannot be found: XAF, "Franc CFA (BEAC)", "FCFA",
// the first of the starting currencies.
AppDevise deviseParDefaut();

// The starting currencies of an empty referential, in order: XAF, ECO, EUR, USD.
QList<AppDevise> devisesDepart();
