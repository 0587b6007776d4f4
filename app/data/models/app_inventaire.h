#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// One line of an inventory: an article, its theoretical and counted quantities and the gap.
struct AppLigneInventaire {
    QString articleId;
    QString nomArticle;
    Nombre quantiteTheorique;
    std::optional<Nombre> quantiteComptee; // none until counted
    std::optional<Nombre> ecart;
    std::optional<Nombre> ecartValoriseEnc;
};

// An inventory, boutiques/{b}/inventaires/{id}. Dates are local date-times.
struct AppInventaire {
    QString id;
    QString type = QStringLiteral("sporadique"); // "complet", "partiel" or "sporadique"
    std::optional<Carte> filtre;
    QString statut = QStringLiteral("en_cours");
    QList<AppLigneInventaire> lignes;
    std::optional<Nombre> totalEcartValoriseEnc;
    std::optional<QDateTime> dateCreation;
    std::optional<QDateTime> dateValidation;
    std::optional<QString> auteurId;
};
