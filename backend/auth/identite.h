#pragma once

#include <QString>

#include "platform/values/valeur.h"

// Who a verified ID token says the caller is. Claims are taken from the token only.
struct Identite {
    QString uid;
    QString email;
    QString telephone;
    Carte revendications;  // the account's custom claims
    qint64 authTime = 0;   // seconds, last interactive sign-in
    qint64 emission = 0;   // seconds, the token's iat
    qint64 expiration = 0; // seconds, the token's exp

    // A custom claim counts only when it is the boolean true.
    bool aRevendication(const QString& nom) const;
    bool estSupraAdmin() const;
    // supra_admin or admin_delegue.
    bool estAdministrateur() const;
};
