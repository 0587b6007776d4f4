#pragma once

#include <QString>

#include "platform/values/valeur.h"

// The signed-in user, as the last ID token describes it.
struct UtilisateurCloud {
    QString uid;
    QString email;
    QString telephone;
    QString nomAffiche;
    friend bool operator==(const UtilisateurCloud&, const UtilisateurCloud&) = default;
};

// The claims of an ID token (JWT payload, not verified here: the backend verifies every token).
// Throws ErreurCloud "internal" when the token is malformed.
Carte revendicationsJeton(const QString& jetonId);
UtilisateurCloud utilisateurDepuisRevendications(const Carte& revendications);
