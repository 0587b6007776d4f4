#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// The current state of a requested product in the shop's catalogue.
struct ProduitActuel {
    bool disponible = false; // exists, active, a physical product
    std::optional<double> prixVenteHt;
};

// A client order that may be attached to a catalogue request.
struct BcRattachable {
    QString id;
    QString numeroBcClient;
    std::optional<QDateTime> dateCreation;
    double totalTtc = 0;
    QString statut;
};

// An appointment that may be attached to a catalogue request.
struct RdvRattachable {
    QString id;
    QString nomService;
    QDateTime dateHeure;
};
