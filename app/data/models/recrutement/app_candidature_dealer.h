#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

class Carte;

// A first-contact application, candidatures_dealer/{id}; it comes from outside the application. Absent
// texts are empty.
struct AppCandidatureDealer {
    QString id;
    QString nom;
    QString whatsapp; // as typed
    QString villePays;
    QString activite;                      // the activity key as stored
    std::optional<QDateTime> dateCreation; // local time
    QString statut;

    // A present field of the wrong kind throws ErreurValeur.
    static AppCandidatureDealer depuisFirestore(const QString& id, const Carte& donnees);
    bool estTraitee() const { return statut == QLatin1String("traitee"); }

    friend bool operator==(const AppCandidatureDealer&, const AppCandidatureDealer&) = default;
};

// The label of an activity key; any other value as stored.
QString libelleActivite(const QString& activite);
