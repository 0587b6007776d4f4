#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <QDateTime>

#include "platform/values/horodatage.h"

// A clock of the in-process server that the test sets: the system's time (to the microsecond, as the
// store reads it) moved by an offset, or stopped, written on the test's thread and read on the
// server's. Copies (and the functions given to the server) share the offset and the stop.
class HorlogeServeur
{
public:
    Horodatage maintenant() const { return Horodatage::depuisMicrosecondes(microsecondes()); }
    QDate aujourdhui() const { return maintenant().versQDateTimeLocale().date(); } // local day
    // The clock reads that instant now and runs on from it.
    void placer(const Horodatage& instant) { *m_decalageUs += instant.microsecondes() - microsecondes(); }
    void avancer(qint64 secondes) { *m_decalageUs += secondes * 1'000'000; }
    // Stops the clock at the start of its next millisecond, later than every date read so far, until
    // repartir(): the server's commits then share that millisecond, the store moving each one a
    // microsecond on. placer and avancer are for a running clock.
    void arreter() { *m_arretUs = (microsecondes() / 1000 + 1) * 1000; }
    void repartir() { *m_arretUs = 0; }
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
        if (const qint64 arret = m_arretUs->load())
            return arret;
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() +
               m_decalageUs->load();
    }

    std::shared_ptr<std::atomic<qint64>> m_decalageUs = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<qint64>> m_arretUs = std::make_shared<std::atomic<qint64>>(0); // 0: runs
};
