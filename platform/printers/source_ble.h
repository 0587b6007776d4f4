#pragma once

#include <memory>

#include "platform/printers/decouverte_imprimantes.h"

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothDeviceInfo;

// The Bluetooth LE devices in range through Qt Bluetooth, named or not; the scan runs until stopped.
// Starting fails when there is no adapter or it is turned off.
class SourceBle final : public SourceDecouverte
{
public:
    SourceBle();
    ~SourceBle() override;

    QCoro::Task<> demarrer(Rapport rapport) override;
    void arreter() override;

    // The device address, or its UUID where the platform gives no address.
    static QString identifiantBle(const QBluetoothDeviceInfo& appareil);

private:
    void signaler();

    Rapport m_rapport;
    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> m_agent;
};
