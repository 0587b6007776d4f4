#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// One line of a quote, the eight keys of a line map.
struct AppLigneDevis {
    QString articleId;
    QString nomArticle;
    QString refArticle;
    Nombre qte;
    Nombre prixUnitaire;
    Nombre remiseLigne;
    QString type = QStringLiteral("physique");
    Nombre tauxTva;

    // A missing key takes its default; a value of another type throws ErreurValeur.
    static AppLigneDevis depuisFirestore(const Carte& ligne);
    Carte versFirestore() const;
    Nombre sousTotal() const;
};

// A quote of boutiques/{id}/devis.
struct AppDevis {
    QString id;
    QString numeroDevis;
    QString clientId;
    QString statut = QStringLiteral("brouillon");
    std::optional<QDateTime> dateCreation;
    std::optional<QDateTime> dateExpiration;
    QList<AppLigneDevis> lignes;
    Nombre remiseGlobale;
    Nombre totalTtc;
    std::optional<Nombre> baseHt;
    Nombre montantTva;
    QList<Carte> tvaParTaux;
    QString modePrix = QStringLiteral("ht");
    bool avecTva = false;
    std::optional<QString> notes;
    std::optional<QString> convertiEnType; // the type of converti_en
    std::optional<QString> signatureUrl;
    std::optional<QDateTime> signatureDate;
    std::optional<QString> auteurId;

    static AppDevis depuisFirestore(const QString& id, const Carte& donnees);
};
