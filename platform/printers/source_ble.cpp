/*
 * Scans for Bluetooth LE devices with a Qt discovery agent. demarrer checks the first adapter,
 * then creates an agent whose signals run signaler, which rebuilds the whole list from what the
 * agent has found so far.
 */
#include "platform/printers/source_ble.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>

SourceBle::SourceBle() = default;
// Defined here, where the agent's type is complete, because the header only forward-declares it
// and unique_ptr needs the full type to delete it.
SourceBle::~SourceBle() = default;

QString SourceBle::identifiantBle(const QBluetoothDeviceInfo& appareil)
{
    if (!appareil.address().isNull())
        return appareil.address().toString();
    return appareil.deviceUuid().toString(QUuid::WithoutBraces);
}

QCoro::Task<> SourceBle::demarrer(Rapport rapport)
{
    const QList<QBluetoothHostInfo> adaptateurs = QBluetoothLocalDevice::allDevices();
    if (adaptateurs.isEmpty())
        throw ErreurImprimante(QStringLiteral("aucun adaptateur Bluetooth"));
    if (QBluetoothLocalDevice(adaptateurs.first().address()).hostMode() ==
        QBluetoothLocalDevice::HostPoweredOff)
        throw ErreurImprimante(QStringLiteral("Bluetooth désactivé"));
    m_rapport = std::move(rapport);
    m_agent = std::make_unique<QBluetoothDeviceDiscoveryAgent>(adaptateurs.first().address());
    // Zero removes the time limit, so the scan does not end by itself.
    m_agent->setLowEnergyDiscoveryTimeout(0);
    QObject::connect(m_agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, m_agent.get(),
                     [this] { signaler(); });
    // Updates count too: a device's name may arrive after its discovery.
    QObject::connect(m_agent.get(), &QBluetoothDeviceDiscoveryAgent::deviceUpdated, m_agent.get(),
                     [this] { signaler(); });
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    if (m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError) {
        // Copied before the reset, which destroys the agent holding the text.
        const QString texte = m_agent->errorString();
        m_agent.reset();
        throw ErreurImprimante(texte);
    }
    co_return;
}

void SourceBle::arreter()
{
    if (m_agent)
        m_agent->stop();
    m_agent.reset();
    m_rapport = {};
}

void SourceBle::signaler()
{
    if (!m_rapport || !m_agent)
        return;
    QList<PoigneeImprimante> poignees;
    for (const QBluetoothDeviceInfo& appareil : m_agent->discoveredDevices())
        if (appareil.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)
            poignees.append(
                PoigneeImprimante(identifiantBle(appareil), ConnexionImprimante::ble, appareil.name()));
    m_rapport(poignees);
}
