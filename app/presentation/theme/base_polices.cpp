#include "app/presentation/theme/base_polices.h"

#include <memory>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPromise>
#include <QThread>

namespace
{

QFuture<void> lancerRemplissage()
{
    auto promesse = std::make_shared<QPromise<void>>();
    promesse->start();
    // The database locks itself: a text measured meanwhile waits for it.
    QThread* fil = QThread::create([promesse] {
        QFontDatabase::families();
        promesse->finish();
    });
    QObject::connect(fil, &QThread::finished, fil, &QObject::deleteLater);
    fil->start();
    // Ended before the application takes its font database down.
    qAddPostRoutine([] { remplirBasePolices().waitForFinished(); });
    return promesse->future();
}

} // namespace

QFuture<void> remplirBasePolices()
{
    static const QFuture<void> remplie = lancerRemplissage();
    return remplie;
}
