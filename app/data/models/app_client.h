#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A client file of boutiques/{id}/clients; timestamps as local date-times.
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
    std::optional<QDateTime> modifTimestamp;

    // A missing or null field takes its default; a value of another type throws ErreurValeur.
    static AppClient depuisFirestore(const QString& id, const Carte& donnees);
};
