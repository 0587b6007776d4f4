#include "tests/support/capture_ecran.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

QString capturerEcran(QWidget* widget, const QString& nom)
{
    if (!widget->isVisible()) {
        widget->show();
    }
    // Widgets just added to a shown layout are shown by an event still to come, as on screen.
    QCoreApplication::sendPostedEvents();
    const QDir dossier(QStringLiteral(TALVO_BINARY_DIR "/screens"));
    if (!dossier.mkpath(QStringLiteral("."))) {
        return {};
    }
    const QString chemin = dossier.filePath(nom + QStringLiteral(".png"));
    return widget->grab().save(chemin, "PNG") ? chemin : QString();
}
