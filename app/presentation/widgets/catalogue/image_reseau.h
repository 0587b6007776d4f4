#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QString>

class QNetworkAccessManager;

// The image at the address; a null image when it cannot be fetched or decoded.
QCoro::Task<QImage> chargerImageReseau(QNetworkAccessManager* reseau, QString adresse);
// The image scaled and cropped to fill a cote×cote square with rounded corners.
QPixmap imageRemplie(const QImage& image, int cote, int rayon);
// The whole image scaled to fit in a cote×cote square with rounded corners.
QPixmap imageContenue(const QImage& image, int cote, int rayon);
