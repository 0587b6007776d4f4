/*
 * Fetches an image over the network and turns images into square pixmaps with rounded corners. The
 * download is a coroutine that reports a failure as a null image instead of throwing. The two
 * square variants share one drawing function and differ only in how the image is scaled before it
 * is centred.
 */
#include "app/presentation/widgets/catalogue/image_reseau.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

QCoro::Task<QImage> chargerImageReseau(QNetworkAccessManager* reseau, QString adresse)
{
    // The manager owns the reply, so destroying the manager during the wait destroys the reply
    // too; the QPointer then reads null and the reply is left alone.
    QPointer<QNetworkReply> reponse = reseau->get(QNetworkRequest(QUrl(adresse)));
    co_await qCoro(reponse.data()).waitForFinished();
    QImage image;
    if (reponse) {
        if (reponse->error() == QNetworkReply::NoError)
            image.loadFromData(reponse->readAll());
        // Finished replies are not freed by default and would pile up until the manager is
        // destroyed.
        reponse->deleteLater();
    }
    co_return image;
}

namespace
{

QPixmap imageCarree(const QImage& image, int cote, int rayon, Qt::AspectRatioMode mode)
{
    // For a 200×100 image and a side of 50, expanding gives 100×50, while fitting gives 50×25. A
    // null image stays null and leaves the square transparent.
    const QImage mise = image.scaled(cote, cote, mode, Qt::SmoothTransformation);
    QPixmap resultat(cote, cote);
    resultat.fill(Qt::transparent);
    QPainter peintre(&resultat);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath contour;
    contour.addRoundedRect(0, 0, cote, cote, rayon, rayon);
    peintre.setClipPath(contour);
    // The offset is negative when the image overflows: at 100 wide in a side of 50 it is -25, so
    // 25 pixels are cut off on each side.
    peintre.drawImage((cote - mise.width()) / 2, (cote - mise.height()) / 2, mise);
    return resultat;
}

} // namespace

QPixmap imageRemplie(const QImage& image, int cote, int rayon)
{
    return imageCarree(image, cote, rayon, Qt::KeepAspectRatioByExpanding);
}

QPixmap imageContenue(const QImage& image, int cote, int rayon)
{
    return imageCarree(image, cote, rayon, Qt::KeepAspectRatio);
}
