#include "app/domain/valeurs/encodage_uri.h"

#include <QUrl>

QString encoderComposantUri(const QString& texte)
{
    // toPercentEncoding keeps the letters, digits and - . _ ~ already.
    return QString::fromLatin1(QUrl::toPercentEncoding(texte, QByteArrayLiteral("!*'()")));
}
