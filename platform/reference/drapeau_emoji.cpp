/*
 * Shifts each letter onto the regional-indicator symbols: "CM" becomes U+1F1E8 followed by
 * U+1F1F2.
 */
#include "platform/reference/drapeau_emoji.h"

QString drapeauEmoji(QStringView codeIso)
{
    QString drapeau;
    for (const QChar lettre : codeIso) {
        const char32_t symbole = 0x1F1E6 + static_cast<char32_t>(lettre.toUpper().unicode() - u'A');
        drapeau += QString::fromUcs4(&symbole, 1);
    }
    return drapeau;
}
