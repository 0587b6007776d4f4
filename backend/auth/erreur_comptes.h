#pragma once

#include "platform/values/erreur.h"

// A refusal of the accounts service, named by its wire code ("EMAIL_EXISTS", "INVALID_ID_TOKEN", ...).
// The message is the code, or "CODE : detail" when a detail is given.
class ErreurComptes : public Erreur
{
public:
    explicit ErreurComptes(const QString& code, const QString& detail = {});

    const QString& code() const { return m_code; }

private:
    QString m_code;
};
