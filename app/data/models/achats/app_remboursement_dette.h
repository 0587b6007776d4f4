#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A repayment of a supplier debt, boutiques/{b}/fournisseurs/{f}/remboursements_dette/{id}.
struct AppRemboursementDette {
    QString id;
    Nombre montantEnc = Nombre(0);
    QString mode = QStringLiteral("especes");
    std::optional<QDateTime> date; // local time
    std::optional<QString> notes;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppRemboursementDette depuisFirestore(const QString& id, const Carte& donnees);

    bool operator==(const AppRemboursementDette&) const = default;
};

// The repayment modes of a supplier debt, in their order, with their labels.
struct ModeRemboursementDette {
    QString valeur;
    QString libelle;
};
const QList<ModeRemboursementDette>& modesRemboursementDette();
// The mode's label, the mode itself when it has none.
QString libelleModeRemboursementDette(const QString& mode);
