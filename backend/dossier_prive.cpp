/*
 * Keeps data folders and SQLite files reachable by their owner alone, and throws Erreur as soon as
 * a permission or a creation is refused.
 */
#include "backend/dossier_prive.h"

#include <QDir>
#include <QFile>

#include "platform/values/erreur.h"

namespace
{

constexpr QFileDevice::Permissions lectureEcritureProprietaire =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void rendrePrive(const QString& fichier)
{
    if (!QFile::setPermissions(fichier, lectureEcritureProprietaire))
        throw Erreur(QStringLiteral("Impossible de protéger le fichier %1.").arg(fichier));
}

} // namespace

void creerDossierPrive(const QString& dossier)
{
    // mkpath also succeeds on an existing folder, whose mode is then reset. The execute bit is
    // needed to enter a folder: 4 + 2 + 1 gives 7.
    if (!QDir().mkpath(dossier) ||
        !QFile::setPermissions(dossier, lectureEcritureProprietaire | QFileDevice::ExeOwner))
        throw Erreur(QStringLiteral("Impossible de créer le dossier de données %1.").arg(dossier));
}

void preparerBasePrivee(const QString& fichier)
{
    if (!QFile::exists(fichier)) {
        QFile vide(fichier);
        // The mode is given at creation, so a new file never exists with wider rights. NewOnly
        // fails if the file has appeared since the test.
        if (!vide.open(QIODevice::WriteOnly | QIODevice::NewOnly, lectureEcritureProprietaire))
            throw Erreur(QStringLiteral("Impossible de créer le fichier %1.").arg(fichier));
    }
    rendrePrive(fichier);
    for (const char* suffixe : {"-wal", "-shm"})
        if (const QString annexe = fichier + QLatin1String(suffixe); QFile::exists(annexe))
            rendrePrive(annexe);
}
