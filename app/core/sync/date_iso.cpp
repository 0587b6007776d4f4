/*
 * Splits the text with one expression, lets Qt read the date, time and zone, and adds the fraction
 * separately to keep nanoseconds.
 */
#include "app/core/sync/date_iso.h"

#include <QDateTime>
#include <QRegularExpression>

#include "app/core/sync/erreur_rejeu.h"

Horodatage lireDateIso(const QString& texte)
{
    static const QRegularExpression forme(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(?::\\d{2})?)(?:\\.(\\d{1,9}))?(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = forme.match(texte.trimmed());
    const QDateTime base =
        m.hasMatch() ? QDateTime::fromString(m.captured(1) + m.captured(3), Qt::ISODate) : QDateTime();
    if (!base.isValid())
        throw ErreurRejeu(QStringLiteral("Date illisible : « %1 ».").arg(texte));
    // Padding on the right keeps the scale: "25" becomes 250000000, and no fraction becomes 0.
    const qint64 nanos = m.captured(2).leftJustified(9, QLatin1Char('0')).toLongLong();
    return Horodatage(base.toSecsSinceEpoch(), nanos);
}
