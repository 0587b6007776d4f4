/*
 * Lets a coroutine wait for one timer timeout.
 */
#include "platform/state/expiration_minuteur.h"

#include <QCoroSignal>
#include <QTimer>

QCoro::Task<> prochaineExpiration(QTimer& minuteur)
{
    // Lives in the coroutine frame; its destruction drops the connection.
    RelaisExpiration relais;
    QObject::connect(&minuteur, &QTimer::timeout, &relais, &RelaisExpiration::expire);
    co_await qCoro(&relais, &RelaisExpiration::expire);
}
