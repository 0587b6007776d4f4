/*
 * Prints through libusb on a worker thread, so that its blocking calls do not hold up the thread
 * of the awaiting coroutine. Connecting only proves that the device can be found and opened, and
 * keeps nothing. Sending starts again from a new libusb context, finds the device, claims its
 * printer interface and pushes the bytes out. An ErreurImprimante raised on the worker crosses
 * back as its message and is thrown anew in the coroutine.
 */
#include "platform/printers/transport_usb.h"

#include <libusb.h>

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/printers/source_usb.h"

namespace
{

constexpr unsigned int delaiEcritureMs = 10000;

ErreurImprimante erreurUsb(const QString& quoi, int code)
{
    return ErreurImprimante(quoi + QStringLiteral(" : ") + QString::fromUtf8(libusb_strerror(code)));
}

// The attached device that the identifier names, opened; the caller closes it.
libusb_device_handle* ouvrir(libusb_context* contexte, const QString& identifiant)
{
    libusb_device** liste = nullptr;
    const ssize_t nombre = libusb_get_device_list(contexte, &liste);
    // The identifier is resolved against SourceUsb's enumeration first; the descriptor found is
    // then matched to an entry of this context's own list, since only that entry can be opened
    // here.
    const QList<DescripteurUsb> attaches = SourceUsb::enumerer();
    const std::optional<DescripteurUsb> cible = descripteurDe(identifiant, attaches);
    libusb_device_handle* h = nullptr;
    // Stays as it is when nothing matches, so the error says that there is no device; a failed
    // libusb_open replaces it with its own code.
    int code = LIBUSB_ERROR_NO_DEVICE;
    for (ssize_t i = 0; cible && i < nombre && h == nullptr; ++i) {
        libusb_device_descriptor desc{};
        uint8_t ports[8];
        // A negative result is an error code; the loop below then does not run and the path stays
        // empty.
        const int profondeur = libusb_get_port_numbers(liste[i], ports, sizeof ports);
        QList<quint8> chemin;
        for (int p = 0; p < profondeur; ++p)
            chemin.append(ports[p]);
        // Vendor and product are the same for two printers of one model; the bus and the port path
        // tell them apart.
        if (libusb_get_device_descriptor(liste[i], &desc) == 0 && desc.idVendor == cible->vendorId &&
            desc.idProduct == cible->productId && libusb_get_bus_number(liste[i]) == cible->bus &&
            chemin == cible->ports)
            code = libusb_open(liste[i], &h);
    }
    // A negative count means that no list was allocated. Dropping the list's references is fine
    // after opening, because an open handle holds its own reference to the device.
    if (nombre >= 0)
        libusb_free_device_list(liste, 1);
    if (h == nullptr)
        throw erreurUsb(QStringLiteral("Imprimante USB introuvable ou inaccessible"), code);
    return h;
}

// The printer interface and its bulk-out endpoint.
std::pair<int, unsigned char> interfaceEtSortie(libusb_device_handle* h)
{
    libusb_config_descriptor* config = nullptr;
    if (const int code = libusb_get_active_config_descriptor(libusb_get_device(h), &config); code != 0)
        throw erreurUsb(QStringLiteral("Configuration USB illisible"), code);
    std::optional<std::pair<int, unsigned char>> trouve;
    // Only the first alternate setting of each interface is examined. A printer interface without
    // a bulk-out endpoint does not end the search.
    for (int i = 0; i < config->bNumInterfaces && !trouve; ++i) {
        const libusb_interface_descriptor& alt = config->interface[i].altsetting[0];
        if (alt.bInterfaceClass != LIBUSB_CLASS_PRINTER)
            continue;
        for (int e = 0; e < alt.bNumEndpoints && !trouve; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            // The low two bits of the attributes give the transfer type and the top bit of the
            // address gives the direction: 0x01 is an output, 0x81 an input.
            if ((ep.bmAttributes & 0x03) == LIBUSB_TRANSFER_TYPE_BULK &&
                (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT)
                trouve = std::pair<int, unsigned char>(alt.bInterfaceNumber, ep.bEndpointAddress);
        }
    }
    // Freed before the throw below; the result holds copies, not pointers into the descriptor.
    libusb_free_config_descriptor(config);
    if (!trouve)
        throw ErreurImprimante(QStringLiteral("Cet appareil USB n'a pas de sortie d'impression."));
    return *trouve;
}

// Does one whole job synchronously. The handle, interface and driver variables record how far it
// got, so that the catch block undoes only what was done.
void ecrire(const QString& identifiant, const QByteArray& octets)
{
    libusb_context* contexte = nullptr;
    if (const int code = libusb_init(&contexte); code != 0)
        throw erreurUsb(QStringLiteral("USB indisponible"), code);
    libusb_device_handle* h = nullptr;
    int interface = -1;
    bool pilote = false;
    try {
        h = ouvrir(contexte, identifiant);
        const auto [numero, sortie] = interfaceEtSortie(h);
        interface = numero;
        // The call returns 0 when no driver is attached and a negative code on error, so only 1
        // calls for a detach and a later attach.
        pilote = libusb_kernel_driver_active(h, interface) == 1;
        if (pilote)
            libusb_detach_kernel_driver(h, interface);
        if (const int code = libusb_claim_interface(h, interface); code != 0) {
            // The claim failed, so the cleanup must not release the interface.
            interface = -1;
            throw erreurUsb(QStringLiteral("Imprimante USB occupée"), code);
        }
        qsizetype envoye = 0;
        // Advances by what was really transferred: if 4096 of 10000 bytes went out, the next call
        // starts at 4096 and asks for 5904.
        while (envoye < octets.size()) {
            int ecrit = 0;
            auto* donnees = reinterpret_cast<unsigned char*>(const_cast<char*>(octets.constData() + envoye));
            const int code = libusb_bulk_transfer(
                h, sortie, donnees, static_cast<int>(octets.size() - envoye), &ecrit, delaiEcritureMs);
            if (code != 0)
                throw erreurUsb(QStringLiteral("Envoi à l'imprimante USB interrompu"), code);
            envoye += ecrit;
        }
    } catch (...) {
        // The interface is released before the kernel driver takes it back, and the handle is
        // closed before its context ends.
        if (interface >= 0)
            libusb_release_interface(h, interface);
        if (pilote)
            libusb_attach_kernel_driver(h, interface);
        if (h != nullptr)
            libusb_close(h);
        libusb_exit(contexte);
        throw;
    }
    libusb_release_interface(h, interface);
    if (pilote)
        libusb_attach_kernel_driver(h, interface);
    libusb_close(h);
    libusb_exit(contexte);
}

// Runs on a worker: the failure's message, empty on success.
template <typename F> QCoro::Task<> surUnTravailleur(F travail)
{
    QFuture<QString> future = QtConcurrent::run([travail] {
        try {
            travail();
        } catch (const ErreurImprimante& e) {
            return e.message();
        }
        return QString();
    });
    const QString echec = co_await future;
    if (!echec.isEmpty())
        throw ErreurImprimante(echec);
}

} // namespace

QCoro::Task<> TransportUsb::connecter(PoigneeImprimante poignee)
{
    // The identifier is copied out first, so the worker never touches the handle.
    const QString identifiant = poignee.identifiant();
    QCoro::Task<> verification = surUnTravailleur([identifiant] {
        libusb_context* contexte = nullptr;
        if (const int code = libusb_init(&contexte); code != 0)
            throw erreurUsb(QStringLiteral("USB indisponible"), code);
        try {
            libusb_close(ouvrir(contexte, identifiant));
        } catch (...) {
            libusb_exit(contexte);
            throw;
        }
        libusb_exit(contexte);
    });
    co_await std::move(verification);
}

QCoro::Task<> TransportUsb::envoyer(PoigneeImprimante poignee, QByteArray octets)
{
    const QString identifiant = poignee.identifiant();
    QCoro::Task<> ecriture = surUnTravailleur([identifiant, octets] { ecrire(identifiant, octets); });
    co_await std::move(ecriture);
}
