#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"

class Carte;

// A client file of boutiques/{id}/clients; dates as local date-times.
struct AppClient {
    QString id;
    QString nom;
    std::optional<QString> prenom;
    std::optional<QString> email;
    std::optional<QString> telephone;
    std::optional<QDateTime> dateNaissance;
    std::optional<QString> adresse;
    std::optional<QString> notes;
    Nombre pointsFidelite;
    QString niveauFidelite = QStringLiteral("bronze");
    Nombre soldeAvoir;
    Nombre soldeCreanceEnc;
    std::optional<QString> qrCode;
    QString statut = QStringLiteral("actif");
    Nombre nbVisites;
    Nombre caCumuleEnc;
    std::optional<QDateTime> dateDerniereVisite;
    bool estClientDivers = false;
    std::optional<QString> compteUid;
    // Kept exact: the replay of an offline modification compares it with the backend's to the microsecond.
    std::optional<Horodatage> modifTimestamp;

    // A missing or null field takes its default; a value of another type throws ErreurValeur.
    static AppClient depuisFirestore(const QString& id, const Carte& donnees);

    bool operator==(const AppClient&) const = default;
};
