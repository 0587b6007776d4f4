#pragma once

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

// A failure of the kit: the code in the kit's form ("permission-denied", "not-found", "unavailable",
// "invalid-credential", ...) and the backend's message. A network failure (backend unreachable, no
// answer in time) has the code "unavailable" and estEchecReseau(); a refusal by the backend never has.
class ErreurCloud : public Erreur
{
public:
    ErreurCloud(QString code, QString message, Valeur details = {}, bool echecReseau = false);

    const QString& code() const { return m_code; }
    const Valeur& details() const { return m_details; }
    bool estEchecReseau() const { return m_echecReseau; }

private:
    QString m_code;
    Valeur m_details;
    bool m_echecReseau = false;
};

// A refusal of the accounts service (codes of the accounts table in codes_erreur_cloud.h).
class ErreurAuthCloud : public ErreurCloud
{
public:
    using ErreurCloud::ErreurCloud;
};
