/*
 * Resolves the folders the application writes to and creates them on the way out through cree().
 * The imposed folder is a function-local static shared by the whole process, read again on each
 * dossierDocuments() call.
 */
#include "platform/system/dossiers.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace
{

QString& dossierImpose()
{
    static QString d;
    return d;
}

QString cree(const QString& dossier)
{
    QDir().mkpath(dossier);
    return dossier;
}

} // namespace

QString dossierDocuments()
{
    // The imposed folder is used as it stands, with no application name added to it.
    if (!dossierImpose().isEmpty()) {
        return cree(dossierImpose());
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    const QString nom = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Talvo")
                                                                      : QCoreApplication::applicationName();
    return cree(base + QLatin1Char('/') + nom);
}

void definirDossierDocuments(const QString& dossier)
{
    dossierImpose() = dossier;
}

QString dossierDonneesApplication()
{
    return cree(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}
