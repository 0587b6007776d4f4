#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A turnover and/or margin target for one period, boutiques/{b}/objectifs/{id}.
struct AppObjectif {
    QString id;
    QString periodeType = QStringLiteral("mensuel");
    QDateTime dateDebut;
    QDateTime dateFin;
    std::optional<Nombre> objectifCaEnc;
    std::optional<Nombre> objectifMargeEnc;
    QString statut = QStringLiteral("en_cours");

    // The stored fields with their defaults; a missing date reads as `maintenant`. A wrongly typed field
    // throws ErreurValeur.
    static AppObjectif depuisFirestore(const QString& id, const Carte& donnees, const QDateTime& maintenant);
};

// The progress toward one target over the objective's period.
struct AppProgressionObjectif {
    Nombre objectif;
    Nombre realise;
    double pourcentage = 0; // neither rounded nor capped
    Nombre prevision;
    QString statut; // "depasse", "atteint" or "manque"
};

// The follow-up of an objective: none for a target it does not set.
struct AppSuiviObjectif {
    std::optional<AppProgressionObjectif> ca;
    std::optional<AppProgressionObjectif> marge;
};
