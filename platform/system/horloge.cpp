/*
 * Reads the time and turns delays into single-shot timers. The two movable clocks compute each
 * wait's end in nanoseconds and hand it to AttentesHorloge, which keeps only weak references to
 * the timers. Moving a clock changes its time first, then wakes the waits whose end has been
 * reached.
 */
#include "platform/system/horloge.h"

#include <algorithm>

#include <QCoroTimer>
#include <QTimer>

#include "platform/state/flux.h"

namespace
{

// 3 s and 5 ns give 3,000,000,005. A signed 64-bit count holds about 292 years on either side of
// the epoch.
qint64 nanosecondes(const Horodatage& h)
{
    return h.secondes() * 1'000'000'000 + h.nanosecondes();
}

Horodatage depuisNanosecondes(qint64 ns)
{
    return Horodatage(ns / 1'000'000'000, ns % 1'000'000'000);
}

} // namespace

Horodatage Horloge::maintenant() const
{
    return depuisNanosecondes(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
}

QDateTime Horloge::maintenantDateTime() const
{
    return maintenant().versQDateTimeLocale();
}

QCoro::Task<> Horloge::attendre(std::chrono::milliseconds duree) const
{
    co_await QCoro::sleepFor(duree);
}

std::shared_ptr<QTimer> Horloge::minuterie(std::chrono::milliseconds duree) const
{
    auto minuterie = std::make_shared<QTimer>();
    minuterie->setSingleShot(true);
    minuterie->start(duree);
    return minuterie;
}

Horloge& Horloge::systeme()
{
    static Horloge horloge;
    return horloge;
}

std::shared_ptr<QTimer> AttentesHorloge::minuterie(qint64 finNs,
                                                   std::optional<std::chrono::milliseconds> dureeReelle)
{
    auto reveil = std::make_shared<QTimer>();
    reveil->setSingleShot(true);
    // Timers whose owners have let go are dropped here, so the list does not grow with finished or
    // cancelled waits.
    std::erase_if(m_attentes, [](const Attente& a) { return a.reveil.expired(); });
    m_attentes.push_back(Attente{finNs, reveil});
    // Without a real duration the timer stays stopped until reveiller() starts it.
    if (dureeReelle)
        reveil->start(*dureeReelle);
    return reveil;
}

QCoro::Task<> AttentesHorloge::attendre(qint64 finNs, std::optional<std::chrono::milliseconds> dureeReelle)
{
    // The coroutine holds the timer for the whole wait; the list's weak reference alone would let
    // it die at once.
    const std::shared_ptr<QTimer> reveil = minuterie(finNs, dureeReelle);
    // Through a connection without arguments: awaiting the signal itself binds timeout()'s private
    // argument to a null reference.
    Emetteur<bool> fin;
    QObject::connect(reveil.get(), &QTimer::timeout, reveil.get(), [&fin] { fin.emettre(true); });
    QCoro::Task<bool> attente = fin.flux().premier();
    co_await std::move(attente);
}

void AttentesHorloge::reveiller(qint64 maintenantNs)
{
    // Starting with 0 defers timeout() to the event loop, so no resumed code can add to m_attentes
    // during this loop. An end equal to the new time counts as reached.
    for (const Attente& a : m_attentes) {
        if (a.finNs <= maintenantNs) {
            if (const std::shared_ptr<QTimer> reveil = a.reveil.lock())
                reveil->start(0);
        }
    }
}

QCoro::Task<> HorlogeFixe::attendre(std::chrono::milliseconds duree) const
{
    // The end is fixed at the call: at 10 s, a wait of 1500 ms ends at 11,500,000,000 ns, however
    // the clock moves later.
    return m_attentes.attendre(nanosecondes(m_instant) + qint64(duree.count()) * 1'000'000, std::nullopt);
}

std::shared_ptr<QTimer> HorlogeFixe::minuterie(std::chrono::milliseconds duree) const
{
    return m_attentes.minuterie(nanosecondes(m_instant) + qint64(duree.count()) * 1'000'000, std::nullopt);
}

void HorlogeFixe::fixer(Horodatage instant)
{
    m_instant = instant;
    m_attentes.reveiller(nanosecondes(m_instant));
}

void HorlogeFixe::avancerMillisecondes(qint64 ms)
{
    // The whole advance goes into the nanosecond argument: 1500 ms adds 1,500,000,000 there, so
    // the Horodatage constructor has to carry the seconds.
    fixer(Horodatage(m_instant.secondes(), qint64(m_instant.nanosecondes()) + ms * 1'000'000));
}

Horodatage HorlogeAvancable::maintenant() const
{
    // The qualified call reads the system clock; an unqualified one would recurse into this
    // override.
    return depuisNanosecondes(nanosecondes(Horloge::maintenant()) + m_decalageNs);
}

QCoro::Task<> HorlogeAvancable::attendre(std::chrono::milliseconds duree) const
{
    return m_attentes.attendre(nanosecondes(maintenant()) + qint64(duree.count()) * 1'000'000, duree);
}

std::shared_ptr<QTimer> HorlogeAvancable::minuterie(std::chrono::milliseconds duree) const
{
    // Both ends are given: the real timer runs for duree, and avancer() can restart it at 0 to
    // fire sooner.
    return m_attentes.minuterie(nanosecondes(maintenant()) + qint64(duree.count()) * 1'000'000, duree);
}

void HorlogeAvancable::avancer(std::chrono::milliseconds duree)
{
    m_decalageNs += qint64(duree.count()) * 1'000'000;
    m_attentes.reveiller(nanosecondes(maintenant()));
}
