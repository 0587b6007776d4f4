#include "platform/system/horloge.h"

#include <algorithm>

#include <QCoroTimer>
#include <QTimer>

#include "platform/state/flux.h"

namespace
{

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

Horloge& Horloge::systeme()
{
    static Horloge horloge;
    return horloge;
}

QCoro::Task<> AttentesHorloge::attendre(qint64 finNs, std::optional<std::chrono::milliseconds> dureeReelle)
{
    const auto reveil = std::make_shared<QTimer>();
    reveil->setSingleShot(true);
    std::erase_if(m_attentes, [](const Attente& a) { return a.reveil.expired(); });
    m_attentes.push_back(Attente{finNs, reveil});
    // Through a connection without arguments: awaiting the signal itself binds timeout()'s private
    // argument to a null reference.
    Emetteur<bool> fin;
    QObject::connect(reveil.get(), &QTimer::timeout, reveil.get(), [&fin] { fin.emettre(true); });
    QCoro::Task<bool> attente = fin.flux().premier();
    if (dureeReelle)
        reveil->start(*dureeReelle);
    co_await std::move(attente);
}

void AttentesHorloge::reveiller(qint64 maintenantNs)
{
    for (const Attente& a : m_attentes) {
        if (a.finNs <= maintenantNs) {
            if (const std::shared_ptr<QTimer> reveil = a.reveil.lock())
                reveil->start(0);
        }
    }
}

QCoro::Task<> HorlogeFixe::attendre(std::chrono::milliseconds duree) const
{
    return m_attentes.attendre(nanosecondes(m_instant) + qint64(duree.count()) * 1'000'000, std::nullopt);
}

void HorlogeFixe::fixer(Horodatage instant)
{
    m_instant = instant;
    m_attentes.reveiller(nanosecondes(m_instant));
}

void HorlogeFixe::avancerMillisecondes(qint64 ms)
{
    fixer(Horodatage(m_instant.secondes(), qint64(m_instant.nanosecondes()) + ms * 1'000'000));
}

Horodatage HorlogeAvancable::maintenant() const
{
    return depuisNanosecondes(nanosecondes(Horloge::maintenant()) + m_decalageNs);
}

QCoro::Task<> HorlogeAvancable::attendre(std::chrono::milliseconds duree) const
{
    return m_attentes.attendre(nanosecondes(maintenant()) + qint64(duree.count()) * 1'000'000, duree);
}

void HorlogeAvancable::avancer(std::chrono::milliseconds duree)
{
    m_decalageNs += qint64(duree.count()) * 1'000'000;
    m_attentes.reveiller(nanosecondes(maintenant()));
}
