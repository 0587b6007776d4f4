#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class Carte;

// A dealer collaborator, read from collaborateurs_dealer/{uid}. Reading never fails: a value of the
// wrong kind takes the field's default.
struct AppCollaborateurDealer {
    QString id;
    QString nom;
    QString email;
    std::optional<QString> telephone; // none when absent, not a text or blank
    QString statut;                   // "inactif" when absent
    qint64 enveloppeRestante = 0;
    qint64 totalDistribue = 0;
    qint64 nbOperations = 0;
    std::optional<QDateTime> derniereDistribution; // local time
    std::optional<QDateTime> dateCreation;         // local time

    static AppCollaborateurDealer depuisFirestore(const QString& id, const Carte& donnees);

    bool estActif() const;

    friend bool operator==(const AppCollaborateurDealer&, const AppCollaborateurDealer&) = default;
};
