#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QDateTime>

#include "platform/values/horodatage.h"

class QTimer;

// Where "now" is read and a delay is waited. The application holds one Horloge (provided by its state
// container); tests use HorlogeFixe or HorlogeAvancable.
class Horloge
{
public:
    virtual ~Horloge() = default;
    // Now, to the nanosecond the system gives.
    virtual Horodatage maintenant() const;
    QDateTime maintenantDateTime() const; // local time, milliseconds
    // Ends once that much time has passed on this clock (the system's: in real time).
    virtual QCoro::Task<> attendre(std::chrono::milliseconds duree) const;
    // A single-shot timer, already running, whose timeout() comes once that much time has passed on
    // this clock; destroying it cancels the wait (for a time limit raced against something else).
    virtual std::shared_ptr<QTimer> minuterie(std::chrono::milliseconds duree) const;

    // The system clock (process-wide, never destroyed).
    static Horloge& systeme();
};

// The waits of a clock that a test moves: each ends when the clock is moved past its end (or, when
// given, after its real duration).
class AttentesHorloge final
{
public:
    QCoro::Task<> attendre(qint64 finNs, std::optional<std::chrono::milliseconds> dureeReelle);
    std::shared_ptr<QTimer> minuterie(qint64 finNs, std::optional<std::chrono::milliseconds> dureeReelle);
    void reveiller(qint64 maintenantNs);

private:
    struct Attente {
        qint64 finNs;
        std::weak_ptr<QTimer> reveil;
    };
    std::vector<Attente> m_attentes;
};

// A clock that shows the time it was given; its waits end only when it is moved past their end.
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
    QCoro::Task<> attendre(std::chrono::milliseconds duree) const override;
    std::shared_ptr<QTimer> minuterie(std::chrono::milliseconds duree) const override;
    void fixer(Horodatage instant);
    void avancerMillisecondes(qint64 ms);

private:
    Horodatage m_instant;
    mutable AttentesHorloge m_attentes;
};

// The system's time, which a test moves forward: a wait ends when its time has come in real time or
// when the clock has been moved past its end, whichever is first.
class HorlogeAvancable final : public Horloge
{
public:
    Horodatage maintenant() const override;
    QCoro::Task<> attendre(std::chrono::milliseconds duree) const override;
    std::shared_ptr<QTimer> minuterie(std::chrono::milliseconds duree) const override;
    void avancer(std::chrono::milliseconds duree);

private:
    qint64 m_decalageNs = 0;
    mutable AttentesHorloge m_attentes;
};
