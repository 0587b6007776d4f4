/*
 * Writes an instant as local ISO text with a fraction of three or six digits.
 */
#include "app/domain/valeurs/date_iso_locale.h"

#include <QDateTime>

#include "platform/values/horodatage.h"

QString texteIsoLocal(const Horodatage& instant)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(instant.secondes()).toLocalTime();
    // Integer division drops what is below a microsecond: 500250999 ns gives 500250, written as
    // 500, then 250.
    const int microsecondes = instant.nanosecondes() / 1000;
    QString texte = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('.') +
                    QStringLiteral("%1").arg(microsecondes / 1000, 3, 10, QLatin1Char('0'));
    if (microsecondes % 1000 != 0)
        texte += QStringLiteral("%1").arg(microsecondes % 1000, 3, 10, QLatin1Char('0'));
    return texte;
}
