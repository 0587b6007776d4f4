#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "app/data/models/achats/app_ligne_reception.h"

class Carte;

// A reception of boutiques/{boutiqueId}/receptions/{id}. Read only; the payment mode is not held.
struct AppReception {
    static inline const QString partielle = QStringLiteral("partielle");

    QString id;
    QString bcId;
    QString fournisseurId;
    std::optional<QString> numeroBonLivraisonFournisseur;
    std::optional<QDateTime> dateReception; // local time
    QString statut = partielle;
    QList<AppLigneReception> lignes;
    std::optional<QString> notes;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppReception depuisFirestore(const QString& id, const Carte& donnees);

    bool operator==(const AppReception&) const = default;
};
