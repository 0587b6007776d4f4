#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

class Carte;

// One signatory of a contract, an element of its `signataires`. Dates are local date-times.
struct AppSignataire {
    QString type = QStringLiteral("client"); // "client" or "employe"
    QString personneId;
    QString nomAffiche;
    qint64 niveauSignature = 1; // 2: signed by the client with his PIN
    QString statut = QStringLiteral("en_attente");
    std::optional<QString> signatureUrl;
    bool signaturePinValidee = false;
    std::optional<QDateTime> dateSignature;

    // Missing keys take their defaults; a value of another type throws ErreurValeur.
    static AppSignataire depuisFirestore(const Carte& donnees);
    // The eight keys, the date as a timestamp or null.
    Carte versFirestore() const;

    bool estClient() const { return type == QLatin1String("client"); }
    bool estSigne() const { return statut == QLatin1String("signe"); }
};

// A contract, boutiques/{b}/contrats/{id}.
struct AppContrat {
    QString id;
    QString modeleNom;
    QString contenu;
    QString statut = QStringLiteral("brouillon");
    QList<AppSignataire> signataires;
    std::optional<QDateTime> dateCreation;
    std::optional<QString> auteurId;

    // A document without `signataires` reads as its one client signatory, taken from its own fields.
    static AppContrat depuisFirestore(const QString& id, const Carte& donnees);

    bool estSigne() const { return statut == QLatin1String("signe"); }
    std::optional<AppSignataire> signataireClient() const;
};
