#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "app/core/models/app_devis.h"

// One line of a client order: the eight keys of a quote line.
struct AppLigneBonCommandeClient : AppLigneDevis {
    static AppLigneBonCommandeClient depuisFirestore(const Carte& ligne);
};

// A client order of boutiques/{id}/bons_commande_clients.
struct AppBonCommandeClient {
    QString id;
    QString numeroBcClient;
    QString clientId;
    QString statut = QStringLiteral("brouillon");
    std::optional<QDateTime> dateCreation;
    QList<AppLigneBonCommandeClient> lignes;
    Nombre remiseGlobale;
    Nombre totalTtc;
    std::optional<Nombre> baseHt;
    Nombre montantTva;
    QList<Carte> tvaParTaux;
    QString modePrix = QStringLiteral("ht");
    bool avecTva = false;
    std::optional<QString> notes;
    std::optional<QString> convertiEnVenteId;
    std::optional<QString> signatureUrl;
    std::optional<QDateTime> signatureDate;
    std::optional<QString> auteurId;

    // A missing field takes its default; a value of another type throws ErreurValeur.
    static AppBonCommandeClient depuisFirestore(const QString& id, const Carte& donnees);
};
