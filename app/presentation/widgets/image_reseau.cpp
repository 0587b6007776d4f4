/*
 * Downloads an image asynchronously and crops one into a rounded square; a failed download or
 * unreadable data yields a null image.
 */
#include "app/presentation/widgets/image_reseau.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

QCoro::Task<QImage> chargerImageReseau(QNetworkAccessManager* reseau, QString adresse)
{
    QPointer<QNetworkReply> reponse = reseau->get(QNetworkRequest(QUrl(adresse)));
    co_await qCoro(reponse.data()).waitForFinished();
    QImage image;
    // The reply may be destroyed during the wait, for instance along with its manager.
    if (reponse) {
        if (reponse->error() == QNetworkReply::NoError)
            image.loadFromData(reponse->readAll());
        reponse->deleteLater();
    }
    co_return image;
}

QPixmap imageRemplie(const QImage& image, int cote, int rayon)
{
    const QImage rempli = image.scaled(cote, cote, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap resultat(cote, cote);
    resultat.fill(Qt::transparent);
    QPainter peintre(&resultat);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath contour;
    contour.addRoundedRect(0, 0, cote, cote, rayon, rayon);
    peintre.setClipPath(contour);
    // Centres the overflow: a 200x100 image with cote 50 scales to 100x50 and is drawn at x = -25,
    // y = 0.
    peintre.drawImage((cote - rempli.width()) / 2, (cote - rempli.height()) / 2, rempli);
    return resultat;
}
