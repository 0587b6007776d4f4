#pragma once

#include <QDateTime>

#include "platform/values/horodatage.h"

// Where "now" is read. The application holds one Horloge (injected); tests use HorlogeFixe.
class Horloge
{
public:
    virtual ~Horloge() = default;
    // Now, to the nanosecond the system gives.
    virtual Horodatage maintenant() const;
    QDateTime maintenantDateTime() const; // local time, milliseconds

    // The system clock (process-wide, never destroyed).
    static Horloge& systeme();
};

// A clock that shows the time it was given.
class HorlogeFixe final : public Horloge
{
public:
    explicit HorlogeFixe(Horodatage instant)
        : m_instant(instant)
    {
    }
    explicit HorlogeFixe(const QDateTime& instant)
        : m_instant(Horodatage::depuisQDateTime(instant))
    {
    }

    Horodatage maintenant() const override { return m_instant; }
    void fixer(Horodatage instant) { m_instant = instant; }
    void avancerMillisecondes(qint64 ms);

private:
    Horodatage m_instant;
};
