/*
 * Formats a colour for style sheets, leaving out its alpha: 0xFF1E3A8A gives "#1e3a8a".
 */
#include "app/presentation/theme/couleurs_app.h"

QString CouleursApp::nomCss(QRgb couleur)
{
    return QColor::fromRgb(couleur).name(QColor::HexRgb);
}
