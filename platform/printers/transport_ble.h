#pragma once

#include <QList>

#include "platform/printers/transport_imprimante.h"

// The pieces a job is written in over a link of this MTU: MTU − 3 bytes each, 20 when the MTU is unknown
// (0 or less).
QList<QByteArray> decouperPourBle(const QByteArray& octets, int mtu);

// A Bluetooth LE printer through Qt Bluetooth: connecting opens the link, discovers the services and their
// details and keeps the first characteristic that accepts writes; a job goes in pieces of the link's
// MTU − 3 bytes, each write with response awaited when the characteristic allows it, else without response
// with a short pause between pieces; the link is closed after the job.
class TransportBle final : public TransportImprimante
{
public:
    QCoro::Task<> connecter(PoigneeImprimante poignee) override;
    QCoro::Task<> envoyer(PoigneeImprimante poignee, QByteArray octets) override;
};
