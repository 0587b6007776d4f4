/*
 * Lets the user pick an image file, then decodes it, shrinks it if it is too wide and re-encodes
 * it in memory. Cancelling ends with no value, whereas a missing camera, an unreadable file or a
 * failed encoding throws. Since this is a coroutine, the caller receives those exceptions when it
 * awaits the task.
 */
#include "app/presentation/widgets/catalogue/selecteur_image.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "platform/ui/dialogues.h"

namespace
{
constexpr int largeurMax = 1600;
constexpr int qualite = 80;
} // namespace

QCoro::Task<std::optional<ImageChoisie>> choisirImageReduite(QWidget* parent, SourceImage source)
{
    if (source == SourceImage::Camera)
        throw ErreurSelecteurImage(QStringLiteral("aucune caméra n'est disponible sur ce poste"));
    QCoro::Task<std::optional<QString>> choix = choisirImage(parent);
    const std::optional<QString> chemin = co_await std::move(choix);
    if (!chemin)
        co_return std::nullopt;
    QImageReader lecteur(*chemin);
    // The format must be asked for before read(): once the image has been read, the reader may
    // return an empty format and a PNG would be encoded as JPEG.
    const bool png = lecteur.format() == "png";
    QImage image = lecteur.read();
    if (image.isNull())
        throw ErreurSelecteurImage(
            QStringLiteral("le fichier n'est pas une image lisible (%1)").arg(lecteur.errorString()));
    // Only the width is limited, and the ratio is kept: 3200×2400 becomes 1600×1200, while
    // 1000×5000 keeps its size. Smaller images are not enlarged.
    if (image.width() > largeurMax)
        image = image.scaledToWidth(largeurMax, Qt::SmoothTransformation);
    ImageChoisie resultat;
    resultat.nom = QFileInfo(*chemin).fileName();
    resultat.typeMime = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    QBuffer tampon(&resultat.octets);
    tampon.open(QIODevice::WriteOnly);
    // PNG is lossless, so there the quality only affects compression; every other input format is
    // written as JPEG.
    if (!image.save(&tampon, png ? "PNG" : "JPEG", qualite))
        throw ErreurSelecteurImage(QStringLiteral("l'image n'a pas pu être réencodée"));
    co_return resultat;
}
