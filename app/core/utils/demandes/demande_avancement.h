#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/domain/entities/app_demande_catalogue.h"

// Progress of one basket line.
struct LigneAvancement {
    QString nom;
    double quantite = 0;
    StatutLigneDemande statut = StatutLigneDemande::nonTraitee;
    QString texte;

    friend bool operator==(const LigneAvancement&, const LigneAvancement&) = default;
};

// What the processing of a request has done and what is left.
struct AvancementDemande {
    bool aClient = false;
    bool aServices = false;
    bool aProduits = false;
    int totalRdv = 0;
    int rdvPlanifies = 0;
    bool aBc = false;
    QList<LigneAvancement> lignes;
    QStringList restes;
};

// The availability maps (article id → still available) are given by the processing panel; without them
// (the detail screen) nothing counts as unavailable.
AvancementDemande calculerAvancement(const std::optional<QString>& clientId,
                                     const QList<AppElementConversion>& elements,
                                     const QList<AppLigneDemande>& lignes,
                                     const std::optional<QHash<QString, bool>>& produitsDispo = std::nullopt,
                                     const std::optional<QHash<QString, bool>>& servicesDispo = std::nullopt);

// A whole quantity without decimals ("2"), any other as its shortest decimal text with a point ("1.5").
QString texteQuantite(double quantite);
