/*
 * Writes the PDF into a temporary folder and waits while that file is shared.
 */
#include "app/presentation/widgets/partage_pdf.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/ui/dialogues.h"

QCoro::Task<> partagerFichierPdf(QWidget* parent, QByteArray pdf, QString nomFichier)
{
    QTemporaryDir dossier;
    const QString chemin = QDir(dossier.path()).filePath(nomFichier);
    QFile fichier(chemin);
    if (!dossier.isValid() || !fichier.open(QIODevice::WriteOnly) || fichier.write(pdf) != pdf.size())
        throw ErreurPartage(QStringLiteral("Impossible d'écrire le fichier %1.").arg(chemin));
    // Closing flushes the bytes before the path is passed on; dossier lives until the wait ends,
    // then deletes the folder.
    fichier.close();
    QCoro::Task<std::optional<QString>> partage = partagerFichier(parent, chemin);
    co_await std::move(partage);
}
