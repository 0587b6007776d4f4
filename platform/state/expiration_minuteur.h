#pragma once

#include <QCoroTask>
#include <QObject>

class QTimer;

// The next timeout of a timer, started now or later. QCoro's wait on QTimer::timeout hands its slot the
// signal's private argument, which Qt passes as a null pointer (a reference bound to null); this wait
// relays the signal to one without arguments. QCoro's co_await on the timer itself ends at once when the
// timer has not started.
QCoro::Task<> prochaineExpiration(QTimer& minuteur);

// The relay: a signal without the timer's private argument.
class RelaisExpiration final : public QObject
{
    Q_OBJECT

signals:
    void expire();
};
