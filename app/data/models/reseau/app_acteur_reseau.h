#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/values/nombre.h"

class Carte;

// A network actor, read from reseau/{id} (the id is the uid of its login account). A present field of
// the wrong kind fails the reading (ErreurValeur).
struct AppActeurReseau {
    QString id;
    QString type;     // "" when absent
    QString position; // position, else type, else "dealer"
    QString nom;
    QString email;
    QString uid; // the document id when absent
    std::optional<QString> parentId;
    QStringList boutiquesIds;
    std::optional<QString> zone;
    std::optional<QString> pays;
    std::optional<QString> telephone;
    std::optional<QString> codeParrain;
    Nombre walletEnc; // kept integer or real as stored
    Nombre soldeCreditsTalvoEnc;
    QString statut; // "actif" when absent
    std::optional<QString> statutCycleVie;
    Nombre nbBoutiquesActives;
    Nombre nbBoutiquesTotal;
    bool seuilRetraitAtteint = false;
    std::optional<QDateTime> dateCreation; // local time

    static AppActeurReseau depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppActeurReseau&, const AppActeurReseau&) = default;

    // The type of child this actor may create (from its type, not its position); none for a dealer.
    std::optional<QString> typeEnfant() const;
    QString libellePosition() const;
};

// A shop found for a credit operation.
struct AppBoutiqueRecherchee {
    QString id;
    QString nom;

    friend bool operator==(const AppBoutiqueRecherchee&, const AppBoutiqueRecherchee&) = default;
};
