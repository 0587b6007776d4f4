/*
 * Supplies the function that finds, and if need be moves, the cache file and then opens it. The
 * file lives in the application-data folder; the documents folder is looked at only for an older
 * cache to bring over.
 */
#include "app/data/local/connexion/ouvrir_connexion.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/system/dossiers.h"
#include "platform/values/erreur.h"

namespace
{

const QString nomFichierCache = QStringLiteral("talvo_cache.sqlite");

// A cache left in the documents folder by earlier versions (it holds the unsent operations) moves to
// the application-data folder, with its journal files.
void deplacerAncienCache(const QString& nouveau)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A file already at the new path wins, and the old one is then left where it is.
    if (documents.isEmpty() || QFile::exists(nouveau))
        return;
    const QString ancien = QDir(documents).filePath(nomFichierCache);
    if (!QFile::exists(ancien))
        return;
    // The first pass moves the database file itself. SQLite's -wal file can hold committed changes
    // not yet written into it, so it has to follow under the matching name.
    for (const QString& suffixe : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(ancien + suffixe) && !QFile::rename(ancien + suffixe, nouveau + suffixe))
            qWarning().noquote() << "Cache local : impossible de déplacer" << ancien + suffixe;
    }
}

} // namespace

TravailleurSqlite::Ouverture ouvrirConnexion()
{
    return []() {
        const QString dossier = dossierDonneesApplication();
        if (dossier.isEmpty() || !QDir(dossier).exists()) {
            throw Erreur(
                QStringLiteral("Le dossier des données de l'application est introuvable : le cache local ne "
                               "peut pas être ouvert."));
        }
        const QString fichier = QDir(dossier).filePath(nomFichierCache);
        // Must run before the opening: once a file exists at the new path, the move is skipped and
        // the unsent operations would stay behind.
        deplacerAncienCache(fichier);
        return ConnexionSqlite(fichier);
    };
}
