#pragma once

#include <functional>

#include <QString>
#include <QtGlobal>

#include "backend/auth/mot_de_passe.h"

// Limits on guessing: wrong passwords lock an e-mail (and an address) for a delay that doubles with
// every further failure; phone codes allow a few tries and a few requests per window.
struct LimitesTentatives {
    int echecsParCompte = 5;          // wrong passwords in a row for one e-mail before its first lock
    int echecsParAdresse = 20;        // from one address, whatever the e-mail
    qint64 blocageSecondes = 30;      // the first lock
    qint64 blocageMaxSecondes = 3600; // locks grow up to this; quiet this long, the failures are forgotten
    int essaisCodeTelephone = 5;      // wrong codes that kill a phone code
    int codesParNumero = 5;           // code requests for one number per window
    int codesParAdresse = 20;         // code requests from one address per window
    qint64 fenetreCodesSecondes = 3600;
};

// Settings of the accounts service. The clock is a seam for tests (milliseconds since the epoch).
struct ParametresComptes {
    QString projet = QStringLiteral("talvo-dev");
    LimitesArgon2 limitesArgon2 = LimitesArgon2::interactives();
    qint64 dureeJetonSecondes = 3600;
    qint64 dureeCodeTelephoneSecondes = 600;
    // Password, e-mail change and deletion need a sign-in at most this old.
    qint64 delaiReauthentificationSecondes = 300;
    LimitesTentatives tentatives;
    int filsHachage = 2;               // hashes computed at once (each takes the argon2 memory limit)
    std::function<qint64()> horlogeMs; // none: the system clock
};
