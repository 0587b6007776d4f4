#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "app/data/models/ventes/app_ligne_document_vente.h"
#include "platform/system/horloge.h"

class Carte;

// A quote, boutiques/{b}/devis/{id}. Dates are local date-times.
struct AppDevis : ContenuDocumentVente {
    QString id;
    QString numeroDevis;
    QString clientId;
    QString statut = QStringLiteral("brouillon");
    std::optional<QDateTime> dateCreation;
    std::optional<QDateTime> dateExpiration;
    std::optional<QString> typeConversion; // the `type` of converti_en
    std::optional<QString> signatureUrl;
    std::optional<QDateTime> signatureDate;
    std::optional<QString> auteurId;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppDevis depuisFirestore(const QString& id, const Carte& donnees);

    bool estModifiable() const { return statut == QLatin1String("brouillon"); }
    // "expire" once the validity date is past, unless accepted, refused or already expired.
    QString statutAffiche(const Horloge& horloge) const;
    bool estConvertible(const Horloge& horloge) const;
};
