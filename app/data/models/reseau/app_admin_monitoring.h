#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// The platform's global figures for the operators' home.
struct AppIndicateursGlobaux {
    qint64 boutiquesActives = 0;
    qint64 boutiquesInactives = 0;
    // Actors per type ("inconnu" without one), in the order each type was first met.
    QList<std::pair<QString, qint64>> acteursParType;
    Nombre fraisCollectes;
    Nombre walletSupraAdmin;
    Nombre creditsSupraAdmin;

    friend bool operator==(const AppIndicateursGlobaux&, const AppIndicateursGlobaux&) = default;
};

// An account holding the delegated-administrator right.
struct AppAdminDelegue {
    QString uid;
    std::optional<QString> email;

    friend bool operator==(const AppAdminDelegue&, const AppAdminDelegue&) = default;
};

// The account an e-mail look-up found.
struct AppUtilisateurTrouve {
    QString uid;
    std::optional<QString> email;
    bool adminDelegueActuel = false;

    friend bool operator==(const AppUtilisateurTrouve&, const AppUtilisateurTrouve&) = default;
};

// A shop offered to the sponsorship dialog.
struct AppBoutiqueParrainage {
    QString id;
    QString libelle;
    std::optional<QString> parrainId; // dealer_parrain_id

    friend bool operator==(const AppBoutiqueParrainage&, const AppBoutiqueParrainage&) = default;
};

// A shop or an actor found by the corrective withdrawal's search.
struct AppCibleCorrectif {
    QString id;
    QString nom;

    friend bool operator==(const AppCibleCorrectif&, const AppCibleCorrectif&) = default;
};

// One shop of the operators' list of all shops.
struct AppBoutiqueMonitoring {
    QString id;
    QString nom;    // nom_enc, the id when null
    QString statut; // "actif" when null
    std::optional<QString> forfaitId;
    std::optional<QString> dealerParrainId;
    std::optional<QString> secteur;
    std::optional<QString> pays;

    // A present field that is not a text fails (ErreurValeur).
    static AppBoutiqueMonitoring depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppBoutiqueMonitoring&, const AppBoutiqueMonitoring&) = default;
};
