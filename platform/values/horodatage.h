#pragma once

#include <compare>

#include <QString>
#include <QtGlobal>

class QDateTime;

// A point in time: seconds and nanoseconds since the Unix epoch (UTC).
class Horodatage
{
public:
    constexpr Horodatage() = default;
    // nanosecondes is normalised into [0, 1e9).
    Horodatage(qint64 secondes, qint64 nanosecondes);

    static Horodatage depuisMillisecondes(qint64 ms);
    static Horodatage depuisMicrosecondes(qint64 us);
    static Horodatage depuisQDateTime(const QDateTime& dt);
    // RFC 3339 with a zone ("Z" or "+hh:mm"), 0 to 9 fraction digits; throws ErreurValeur.
    static Horodatage depuisRfc3339(QStringView texte);

    qint64 secondes() const { return m_secondes; }
    qint32 nanosecondes() const { return m_nanos; }
    qint64 millisecondes() const;
    qint64 microsecondes() const;

    // Rounded down to the microsecond, as the backend stores it.
    Horodatage tronqueMicrosecondes() const;

    QDateTime versQDateTimeUtc() const;
    QDateTime versQDateTimeLocale() const;
    // UTC with "Z" and 0, 3, 6 or 9 fraction digits (the fewest that keep the value).
    QString versRfc3339() const;

    friend constexpr auto operator<=>(const Horodatage&, const Horodatage&) = default;

private:
    QString versRfc3339HorsSiecles() const;

    qint64 m_secondes = 0;
    qint32 m_nanos = 0;
};
