#include "backend/auth/cle_signature.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "platform/values/erreur.h"

QByteArray chargerOuCreerCleSignature(const QString& dossierDonnees)
{
    const QString chemin = QDir(dossierDonnees).filePath(fichierCleSignature);
    QFile existant(chemin);
    if (existant.exists()) {
        if (!existant.open(QIODevice::ReadOnly))
            throw Erreur(QStringLiteral("Lecture impossible de la clé des jetons : %1").arg(chemin));
        const QByteArray cle = existant.readAll();
        if (cle.size() != crypto_auth_hmacsha256_KEYBYTES)
            throw Erreur(QStringLiteral("Clé des jetons malformée : %1").arg(chemin));
        return cle;
    }
    if (sodium_init() < 0)
        throw Erreur(QStringLiteral("Initialisation de libsodium impossible."));
    QByteArray cle(crypto_auth_hmacsha256_KEYBYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_keygen(reinterpret_cast<unsigned char*>(cle.data()));
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly) ||
        !fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        fichier.write(cle) != cle.size() || !fichier.commit())
        throw Erreur(QStringLiteral("Écriture impossible de la clé des jetons : %1").arg(chemin));
    return cle;
}
