#pragma once

#include <qcoro/qcorotask.h>

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

// A refusal of a server function called by the client-account views, its code ("not-found",
// "permission-denied", ...), message and details kept apart.
class ErreurFonctionClient : public Erreur
{
public:
    ErreurFonctionClient(QString code, QString message, Valeur details);

    const QString& code() const { return m_code; }
    const Valeur& details() const { return m_details; }

private:
    QString m_code;
    Valeur m_details;
};

namespace AppelFonctionClient
{
// Called as the signed-in user, or without a token when nobody is signed in. A refusal throws
// ErreurFonctionClient; a failure to reach the backend throws as the REST layer reports it.
QCoro::Task<Carte> appeler(QString nom, Carte arguments);
} // namespace AppelFonctionClient
