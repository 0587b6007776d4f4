#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A treasury movement of boutiques/{b}/mouvements_tresorerie/{id}, written by the backend only.
struct AppMouvementTresorerie {
    QString id;
    QString type = QStringLiteral("sortie"); // "entree" or "sortie"
    QString source;                          // account key: caisse, bancaire, administration
    QString destination;
    Nombre montantEnc = Nombre(0);
    std::optional<QString> notes;
    std::optional<QString> receptionLieeId;
    std::optional<QString> motif;
    std::optional<QDateTime> modifTimestamp; // local time

    bool operator==(const AppMouvementTresorerie&) const = default;

    // From a listener's or a REST query's map; a value of another type throws ErreurValeur.
    static AppMouvementTresorerie depuisFirestore(const QString& id, const Carte& donnees);
};
