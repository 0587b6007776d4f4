#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Cost of the argon2id hash. Tests use the minimum; the server the interactive limits.
struct LimitesArgon2 {
    quint64 operations = 0;
    quint64 memoire = 0; // bytes

    static LimitesArgon2 interactives();
    static LimitesArgon2 minimales();
};

// The argon2id string (algorithm, limits, salt and hash) of a password.
QByteArray hacherMotDePasse(const QString& motDePasse, const LimitesArgon2& limites);
bool verifierMotDePasse(const QByteArray& empreinte, const QString& motDePasse);
