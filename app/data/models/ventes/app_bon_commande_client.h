#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "app/data/models/ventes/app_ligne_document_vente.h"

class Carte;

// A client order, boutiques/{b}/bons_commande_clients/{id}. Dates are local date-times.
struct AppBonCommandeClient : ContenuDocumentVente {
    QString id;
    QString numeroBcClient;
    QString clientId;
    QString statut = QStringLiteral("brouillon");
    std::optional<QDateTime> dateCreation;
    std::optional<QString> convertiEnVenteId;
    std::optional<QString> signatureUrl;
    std::optional<QDateTime> signatureDate;
    std::optional<QString> auteurId;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppBonCommandeClient depuisFirestore(const QString& id, const Carte& donnees);

    bool estModifiable() const { return statut == QLatin1String("brouillon"); }
    bool estConvertible() const { return statut == QLatin1String("confirme") && !convertiEnVenteId; }
};
