#include "backend/verrou_donnees.h"

#include <QDir>

std::unique_ptr<QLockFile> verrouillerDonnees(const QString& dossierDonnees)
{
    auto verrou =
        std::make_unique<QLockFile>(QDir(dossierDonnees).filePath(QStringLiteral("serveur.verrou")));
    verrou->setStaleLockTime(0); // a lock left by a dead process is taken over
    if (!verrou->tryLock(0))
        return nullptr;
    return verrou;
}
