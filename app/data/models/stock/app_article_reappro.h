#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/values/nombre.h"

// One article in stock alert, with the quantity to order.
struct AppArticleReappro {
    QString articleId;
    QString nom;
    QString reference;
    Nombre quantiteDisponible;
    Nombre seuilMin; // above 0
    std::optional<Nombre> seuilMax;
    std::optional<Nombre> lotCommande;
    std::optional<QString> fournisseurPrincipalId;
    std::optional<QString> nomFournisseur;
    bool estFournisseurParDefaut = false;

    // Available ÷ minimum (0 without a minimum above 0); the lower, the more urgent.
    double ratioUrgence() const;
    // What brings the stock to the maximum (else twice the minimum), else to the minimum, in whole
    // batches when there is a batch above 0; the batch (or 1) when nothing is short.
    Nombre quantiteSuggeree() const;
};

// A suggested re-adjustment of an article's thresholds from its sales of the last 30 days.
struct AppSuggestionReajustement {
    bool disponible = false;
    std::optional<QString> message; // only when no suggestion is available
    double consommationMoyenneJour = 0;
    Nombre seuilMinActuel;
    std::optional<Nombre> seuilMaxActuel;
    double seuilMinSuggere = 0;
    double seuilMaxSuggere = 0;
    int nombreVentes = 0;
    int fenetreJours = 30;
};

// The ids of the purchase orders a generation created, in creation order.
struct AppResultatGenerationBc {
    QStringList bcIds;
};
