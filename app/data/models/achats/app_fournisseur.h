#pragma once

#include <optional>

#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"

class Carte;

// A supplier of boutiques/{boutiqueId}/fournisseurs/{fournisseurId}. Read only: each write builds its
// own map of fields.
struct AppFournisseur {
    QString id;
    QString raisonSociale;
    std::optional<QString> contact;
    std::optional<QString> telephone; // dialling code followed by the number
    std::optional<QString> email;
    std::optional<QString> pays;
    std::optional<QString> devise;
    std::optional<QString> conditionsPaiement;
    QString statut = QStringLiteral("actif"); // "actif" or "inactif"
    Nombre soldeDetteEnc = Nombre(0);         // the shop's outstanding debt, integer or real as stored
    // The known modification time of a modification, kept to the nanosecond; versQDateTimeLocale()
    // gives the local date-time.
    std::optional<Horodatage> modifTimestamp;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppFournisseur depuisFirestore(const QString& id, const Carte& donnees);

    bool operator==(const AppFournisseur&) const = default;
};
