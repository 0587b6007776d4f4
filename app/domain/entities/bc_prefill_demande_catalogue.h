#pragma once

#include <optional>

#include <QList>
#include <QString>

// One requested line of a public-catalogue request, as the client-order editor takes it.
struct BcPrefillLigneDemande {
    QString articleId;
    QString nomArticle;
    double quantite = 0;
};

// What the client-order editor is opened with to turn a public-catalogue request into an order.
struct BcPrefillDemandeCatalogue {
    std::optional<QString> clientId; // the request's linked client file
    QString reference;
    QList<BcPrefillLigneDemande> lignes;
};
