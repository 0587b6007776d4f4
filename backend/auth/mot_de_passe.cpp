/*
 * Hashes passwords into self-describing argon2id strings and checks passwords against them.
 */
#include "backend/auth/mot_de_passe.h"

#include <sodium.h>

#include "platform/values/erreur.h"

LimitesArgon2 LimitesArgon2::interactives()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

LimitesArgon2 LimitesArgon2::minimales()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

QByteArray hacherMotDePasse(const QString& motDePasse, const LimitesArgon2& limites)
{
    const QByteArray utf8 = motDePasse.toUtf8();
    char sortie[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(sortie, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          limites.operations, static_cast<size_t>(limites.memoire)) != 0)
        throw Erreur(QStringLiteral("Mémoire insuffisante pour hacher le mot de passe."));
    // libsodium ends the string with a null, so this copies the text only and not the unused end
    // of the buffer.
    return QByteArray(sortie);
}

// The limits are read from the stored string, so hashes made under other limits still verify. An
// empty hash matches no password and returns without computing anything.
bool verifierMotDePasse(const QByteArray& empreinte, const QString& motDePasse)
{
    if (empreinte.isEmpty())
        return false;
    const QByteArray utf8 = motDePasse.toUtf8();
    return crypto_pwhash_str_verify(empreinte.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}
