#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

#include "platform/state/flux.h"

// Whether the backend answers, as the kit learns it from its own traffic: a request with no answer or a
// dropped listen channel makes it unreachable, any answer makes it reachable again. While unreachable,
// the probe (a cheap request whose outcome comes back here) runs every intervalleSondeMs.
class Joignabilite final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Joignabilite)

public:
    explicit Joignabilite(QObject* parent = nullptr);

    bool joignable() const { return m_joignable; }
    // The current state, then each change.
    Flux<bool> flux() const;

    void signalerReponse();
    void signalerEchec();
    void definirSonde(std::function<void()> sonde, int intervalleSondeMs);

private:
    void changer(bool joignable);

    bool m_joignable = true;
    std::function<void()> m_sonde;
    QTimer m_minuterie;
    Emetteur<bool> m_changements;
};
