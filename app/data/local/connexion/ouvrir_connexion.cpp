#include "app/data/local/connexion/ouvrir_connexion.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/values/erreur.h"

TravailleurSqlite::Ouverture ouvrirConnexion()
{
    return []() {
        const QString dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (dossier.isEmpty() || !QDir().mkpath(dossier)) {
            throw Erreur(QStringLiteral("Le dossier des documents est introuvable : le cache local ne peut pas être ouvert."));
        }
        return ConnexionSqlite(QDir(dossier).filePath(QStringLiteral("talvo_cache.sqlite")));
    };
}
