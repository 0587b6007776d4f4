#pragma once

#include "backend/auth/mot_de_passe.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// Settings of the accounts service. The clock is a seam for tests (milliseconds since the epoch).
struct ParametresComptes {
    QString projet = QStringLiteral("talvo-dev");
    LimitesArgon2 limitesArgon2 = LimitesArgon2::interactives();
    qint64 dureeJetonSecondes = 3600;
    qint64 dureeCodeTelephoneSecondes = 600;
    // Password, e-mail change and deletion need a sign-in at most this old.
    qint64 delaiReauthentificationSecondes = 300;
    std::function<qint64()> horlogeMs;  // none: the system clock
};
