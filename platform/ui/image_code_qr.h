#pragma once

#include <QImage>
#include <QString>

// The QR code of the text (UTF-8, error correction M) as a black-on-white image with a 4-module quiet
// zone, each module moduleEnPixels wide; a null image when the text cannot be encoded.
QImage imageCodeQr(const QString& texte, int moduleEnPixels);
