/*
 * Provides the key for signing tokens, either from a file in the data folder or from a database
 * row shared by several servers. Both ways create the key on first use, return the stored one
 * afterwards, and throw when its length is wrong instead of replacing it, since another key would
 * make the tokens already signed fail verification.
 */
#include "backend/auth/cle_signature.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "platform/postgres/base_sql.h"
#include "platform/postgres/ouverture_base.h"
#include "platform/values/erreur.h"

namespace
{

QByteArray nouvelleCle()
{
    // Needed before the key is drawn. A repeated call returns 1, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        throw Erreur(QStringLiteral("Initialisation de libsodium impossible."));
    QByteArray cle(crypto_auth_hmacsha256_KEYBYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_keygen(reinterpret_cast<unsigned char*>(cle.data()));
    return cle;
}

} // namespace

QByteArray lireCleSignature(const QString& chemin)
{
    QFile existant(chemin);
    if (!existant.open(QIODevice::ReadOnly))
        throw Erreur(QStringLiteral("Lecture impossible de la clé des jetons : %1").arg(chemin));
    // Reads one byte more than a key holds, so a file that is too long is noticed: with a 32-byte
    // key, a longer file yields 33 bytes and is refused.
    const QByteArray cle = existant.read(crypto_auth_hmacsha256_KEYBYTES + 1);
    if (cle.size() != crypto_auth_hmacsha256_KEYBYTES)
        throw Erreur(QStringLiteral("Clé des jetons malformée : %1").arg(chemin));
    return cle;
}

QByteArray chargerOuCreerCleSignature(const QString& dossierDonnees)
{
    const QString chemin = QDir(dossierDonnees).filePath(fichierCleSignature);
    if (QFile::exists(chemin))
        return lireCleSignature(chemin);
    const QByteArray cle = nouvelleCle();
    QSaveFile fichier(chemin);
    // The permissions are narrowed before the key is written. QSaveFile works on a temporary file
    // until commit(), so a failed step leaves no partial key under the final name.
    if (!fichier.open(QIODevice::WriteOnly) ||
        !fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        fichier.write(cle) != cle.size() || !fichier.commit())
        throw Erreur(QStringLiteral("Écriture impossible de la clé des jetons : %1").arg(chemin));
    return cle;
}

QByteArray chargerOuCreerCleSignature(BaseSql& base)
{
    creerSchema(base, QStringLiteral("CREATE TABLE IF NOT EXISTS cle_signature ("
                                     "  nom TEXT PRIMARY KEY, cle BLOB NOT NULL)"));
    // The first server's key stays; the others read it.
    auto& ajout = base.requeteEnCache(QStringLiteral(
        "INSERT INTO cle_signature (nom, cle) VALUES ('jetons', ?) ON CONFLICT (nom) DO NOTHING"));
    // A fresh key is offered on every call and dropped when the row already exists.
    ajout.lierOctets(1, nouvelleCle());
    ajout.executer();
    // Reads the row back because the stored key may be another server's, not the one just offered.
    auto& lecture = base.requeteEnCache(QStringLiteral("SELECT cle FROM cle_signature WHERE nom = 'jetons'"));
    if (!lecture.etape())
        throw Erreur(QStringLiteral("Clé des jetons introuvable dans la base."));
    const QByteArray cle = lecture.octets(0);
    lecture.reinitialiser();
    if (cle.size() != crypto_auth_hmacsha256_KEYBYTES)
        throw Erreur(QStringLiteral("Clé des jetons malformée dans la base."));
    return cle;
}
