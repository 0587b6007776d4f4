#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <QDateTime>

#include "platform/values/horodatage.h"

// A clock of the in-process server that the test sets: the system's time (to the microsecond, as the
// store reads it) moved by an offset, written on the test's thread and read on the server's. Copies
// (and the functions given to the server) share the offset.
class HorlogeServeur
{
public:
    Horodatage maintenant() const { return Horodatage::depuisMicrosecondes(microsecondes()); }
    QDate aujourdhui() const { return maintenant().versQDateTimeLocale().date(); } // local day
    // The clock reads that instant now and runs on from it.
    void placer(const Horodatage& instant) { *m_decalageUs += instant.microsecondes() - microsecondes(); }
    void avancer(qint64 secondes) { *m_decalageUs += secondes * 1'000'000; }
    // For the server's options.
    std::function<Horodatage()> fonction() const
    {
        return [horloge = *this] { return horloge.maintenant(); };
    }
    std::function<qint64()> fonctionMs() const
    {
        return [horloge = *this] { return horloge.microsecondes() / 1000; };
    }

private:
    qint64 microsecondes() const
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() +
               m_decalageUs->load();
    }

    std::shared_ptr<std::atomic<qint64>> m_decalageUs = std::make_shared<std::atomic<qint64>>(0);
};
