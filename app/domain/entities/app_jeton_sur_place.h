#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/erreur.h"

class Carte;

// A failure of an on-site ordering call, with the message to show.
class SurPlaceException : public Erreur
{
public:
    using Erreur::Erreur;
};

// A tablet's token as the backend lists it; the secret itself is never listed.
struct AppJetonSurPlace {
    QString jetonId;
    QString libelle;
    bool actif = false;
    std::optional<QDateTime> dateCreation;
    std::optional<QDateTime> dateRevocation;
    qint64 nbUtilisations = 0;
    std::optional<QDateTime> derniereUtilisation;

    // A value of another kind gives the default; dates come as ms since the epoch, shown in local time.
    static AppJetonSurPlace depuisMap(const Carte& donnees);
};

// The answer to a creation: the secret is shown once and never appears in texte().
struct AppJetonCree {
    QString jetonId;
    QString jeton;
    std::optional<QString> lienComplet;

    // Throws SurPlaceException "Réponse inattendue du serveur. Réessayez." without a non-empty token.
    static AppJetonCree depuisMap(const Carte& donnees);
    QString texte() const;
};

// The text shown for a refusal of an on-site function: the status in lower case with dashes.
QString traduireErreurSurPlace(const QString& statut, const QString& message);
