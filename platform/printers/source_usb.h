#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "platform/printers/decouverte_imprimantes.h"

class QTimer;
template <typename T> class QFutureWatcher;

// What enumeration reads of one attached USB device.
struct DescripteurUsb {
    quint16 vendorId = 0;
    quint16 productId = 0;
    std::optional<QString> numeroSerie;
    quint8 bus = 0;
    QList<quint8> ports; // the port path from the root hub
    std::optional<QString> fabricant;
    std::optional<QString> produit;
    bool interfaceImprimante = false; // an interface of class 7
};

// The handles of the devices that have a printer interface, in their order. The identifier stays the
// same across replugging: "usb:vvvv:pppp:<serial>", or "usb:vvvv:pppp@<bus>-<port>.<port>" without serial.
QList<PoigneeImprimante> poigneesUsb(const QList<DescripteurUsb>& descripteurs);
// The device an identifier names among the attached ones.
std::optional<DescripteurUsb> descripteurDe(const QString& identifiant,
                                            const QList<DescripteurUsb>& descripteurs);

// The USB printers of this computer through libusb, listed again every 3 seconds. Each listing runs
// on a worker thread; its report comes on the thread that started the source. With
// TALVO_IMPRIMANTE_FICHIER set, also "Imprimante fichier", identifier "fichier:" + that path.
class SourceUsb final : public SourceDecouverte
{
public:
    SourceUsb();
    ~SourceUsb() override;

    QCoro::Task<> demarrer(Rapport rapport) override;
    void arreter() override;

    // The attached devices; throws ErreurImprimante when USB cannot be read.
    static QList<DescripteurUsb> enumerer();

    // What one listing found, or why USB could not be read.
    struct Listage {
        QList<PoigneeImprimante> poignees;
        QString echec;
    };

private:
    void relister();

    Rapport m_rapport;
    int m_session = 0; // changed by each start and stop
    std::unique_ptr<QTimer> m_minuterie;
    std::unique_ptr<QFutureWatcher<Listage>> m_listage;
};
