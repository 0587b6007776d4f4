#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// One lot of an inventory line, counted lot by lot (an element of lots_comptes).
struct AppLotCompte {
    std::optional<QString> numLot;
    std::optional<QDateTime> dateExpiration; // local date-time
    Nombre quantiteTheorique;
    Nombre quantiteComptee;

    // date_expiration from integer milliseconds or a timestamp, anything else none; missing numbers 0.
    static AppLotCompte depuisFirestore(const Carte& donnees);
    // date_expiration written as integer milliseconds (or null).
    Carte versFirestore() const;
};

// One line of an inventory: an article, its theoretical and counted quantities and the gap.
struct AppLigneInventaire {
    QString articleId;
    QString nomArticle;
    Nombre quantiteTheorique;
    std::optional<Nombre> quantiteComptee; // none until counted
    std::optional<Nombre> ecart;
    std::optional<Nombre> ecartValoriseEnc;
    std::optional<QList<AppLotCompte>> lotsComptes; // only for an article that had two lots or more

    static AppLigneInventaire depuisFirestore(const Carte& donnees);
    // Every key, null for the values not known; lots_comptes only when the line has lots.
    Carte versFirestore() const;
};

// The sum of the lines' ecart_valorise_enc, a missing value counting as 0, not rounded.
Nombre totalEcartValorise(const QList<AppLigneInventaire>& lignes);

// An inventory, boutiques/{b}/inventaires/{id}. Dates are local date-times.
struct AppInventaire {
    QString id;
    QString type = QStringLiteral("sporadique"); // "complet", "partiel" or "sporadique"
    std::optional<Carte> filtre;
    QString statut = QStringLiteral("en_cours");
    QList<AppLigneInventaire> lignes;
    std::optional<Nombre> totalEcartValoriseEnc;
    std::optional<QDateTime> dateCreation;
    std::optional<QDateTime> dateValidation;
    std::optional<QString> auteurId;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppInventaire depuisFirestore(const QString& id, const Carte& donnees);
};
