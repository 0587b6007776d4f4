#pragma once

#include "platform/printers/transport_imprimante.h"

// Raw TCP, port 9100 unless the identifier is "host:port". Connecting waits at most 5 seconds and
// keeps the socket for the job; sending writes the whole job, waits until it is written and closes.
class TransportReseau final : public TransportImprimante
{
public:
    QCoro::Task<> connecter(PoigneeImprimante poignee) override;
    QCoro::Task<> envoyer(PoigneeImprimante poignee, QByteArray octets) override;
};
