#pragma once

#include "platform/printers/transport_imprimante.h"

// A USB printer through libusb: each job claims the printer interface (the kernel's printer driver
// detached for the job and attached again after), writes to its bulk-out endpoint and releases it.
class TransportUsb final : public TransportImprimante
{
public:
    QCoro::Task<> connecter(PoigneeImprimante poignee) override;
    QCoro::Task<> envoyer(PoigneeImprimante poignee, QByteArray octets) override;
};
