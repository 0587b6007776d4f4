/*
 * Encodes a text as a QR symbol with libqrencode and paints its dark modules as squares on a white
 * image.
 */
#include "platform/ui/image_code_qr.h"

#include <memory>

#include <QPainter>
#include <qrencode.h>

QImage imageCodeQr(const QString& texte, int moduleEnPixels)
{
    const QByteArray utf8 = texte.toUtf8();
    // The symbol is allocated by the library, so the unique_ptr gives it back through QRcode_free
    // on each return path. Version 0 lets the library pick the smallest symbol that fits.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || moduleEnPixels <= 0)
        return {};
    constexpr int marge = 4;
    // The margin counts on both sides: a symbol 21 modules wide at 10 pixels per module gives (21
    // + 8) * 10 = 290 pixels.
    const int cote = (code->width + 2 * marge) * moduleEnPixels;
    QImage image(cote, cote, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter peintre(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of each byte tells dark from light; the other bits carry the
            // library's own flags.
            if (code->data[y * code->width + x] & 1)
                peintre.fillRect((x + marge) * moduleEnPixels, (y + marge) * moduleEnPixels, moduleEnPixels,
                                 moduleEnPixels, Qt::black);
        }
    }
    return image;
}
