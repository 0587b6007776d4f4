#include "platform/system/horloge.h"

#include <chrono>

Horodatage Horloge::maintenant() const
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return Horodatage(ns / 1'000'000'000, ns % 1'000'000'000);
}

QDateTime Horloge::maintenantDateTime() const
{
    return maintenant().versQDateTimeLocale();
}

Horloge& Horloge::systeme()
{
    static Horloge horloge;
    return horloge;
}

void HorlogeFixe::avancerMillisecondes(qint64 ms)
{
    m_instant = Horodatage(m_instant.secondes(), qint64(m_instant.nanosecondes()) + ms * 1'000'000);
}
