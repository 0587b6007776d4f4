/*
 * Lists USB devices through libusb, turns those with a printer interface into handles, and repeats
 * this on a timer. enumerer fills the descriptors and poigneesUsb builds the handles, both called
 * by lister on a worker. demarrer awaits the first listing itself; later ones go from the timer
 * through relister to the m_listage watcher. m_session tells a resumed demarrer whether its run is
 * still the current one.
 */
#include "platform/printers/source_usb.h"

#include <libusb.h>

#include <QCoroFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace
{

constexpr int intervalleMs = 3000;

QString hex4(quint16 n)
{
    // Pads to four lowercase hex digits: 0x4b8 gives "04b8".
    return QStringLiteral("%1").arg(n, 4, 16, QLatin1Char('0'));
}

QString chemin(const DescripteurUsb& d)
{
    QStringList ports;
    for (const quint8 p : d.ports)
        ports.append(QString::number(p));
    // Bus 1 with ports 2 and 4 gives "1-2.4".
    return QString::number(d.bus) + QLatin1Char('-') + ports.join(QLatin1Char('.'));
}

QString identifiantUsb(const DescripteurUsb& d)
{
    const QString base = QStringLiteral("usb:") + hex4(d.vendorId) + QLatin1Char(':') + hex4(d.productId);
    // A blank serial counts as none. The identifier then depends on the port: two identical units
    // stay distinct, but moving one to another port changes its identifier.
    if (d.numeroSerie && !d.numeroSerie->trimmed().isEmpty())
        return base + QLatin1Char(':') + d.numeroSerie->trimmed();
    return base + QLatin1Char('@') + chemin(d);
}

QString nomUsb(const DescripteurUsb& d)
{
    QStringList parts;
    for (const std::optional<QString>& t : {d.fabricant, d.produit})
        if (t && !t->trimmed().isEmpty())
            parts.append(t->trimmed());
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    return QStringLiteral("Imprimante USB ") + hex4(d.vendorId) + QLatin1Char(':') + hex4(d.productId);
}

std::optional<QString> texteUsb(libusb_device_handle* h, quint8 index)
{
    // In USB descriptors, index 0 means the device has no such string; a null handle means it
    // could not be opened.
    if (h == nullptr || index == 0)
        return std::nullopt;
    unsigned char tampon[256];
    const int n = libusb_get_string_descriptor_ascii(h, index, tampon, sizeof tampon);
    if (n <= 0)
        return std::nullopt;
    return QString::fromLatin1(reinterpret_cast<const char*>(tampon), n);
}

bool aUneInterfaceImprimante(libusb_device* appareil, const libusb_device_descriptor& desc)
{
    // The class may be declared for the whole device or on a single interface, so both places are
    // searched.
    if (desc.bDeviceClass == LIBUSB_CLASS_PRINTER)
        return true;
    libusb_config_descriptor* config = nullptr;
    // Falls back to the first configuration when the active one cannot be read, for instance on a
    // device not yet configured.
    if (libusb_get_active_config_descriptor(appareil, &config) != 0 &&
        libusb_get_config_descriptor(appareil, 0, &config) != 0)
        return false;
    bool trouve = false;
    for (int i = 0; i < config->bNumInterfaces && !trouve; ++i)
        for (int a = 0; a < config->interface[i].num_altsetting && !trouve; ++a)
            trouve = config->interface[i].altsetting[a].bInterfaceClass == LIBUSB_CLASS_PRINTER;
    libusb_free_config_descriptor(config);
    return trouve;
}

std::optional<PoigneeImprimante> imprimanteFichier()
{
    const QString chemin = qEnvironmentVariable("TALVO_IMPRIMANTE_FICHIER");
    if (chemin.isEmpty())
        return std::nullopt;
    return PoigneeImprimante(QStringLiteral("fichier:") + chemin, ConnexionImprimante::usb,
                             QStringLiteral("Imprimante fichier"));
}

// Runs on a worker: the file printer and the attached USB printers.
SourceUsb::Listage lister()
{
    SourceUsb::Listage l;
    if (const std::optional<PoigneeImprimante> fichier = imprimanteFichier())
        l.poignees.append(*fichier);
    try {
        l.poignees += poigneesUsb(SourceUsb::enumerer());
    } catch (const ErreurImprimante& e) {
        // With a file printer listed, a USB failure is dropped so that this printer stays usable;
        // the error is reported only when there is nothing to show.
        if (l.poignees.isEmpty())
            l.echec = e.message();
    }
    return l;
}

} // namespace

QList<PoigneeImprimante> poigneesUsb(const QList<DescripteurUsb>& descripteurs)
{
    QList<PoigneeImprimante> poignees;
    for (const DescripteurUsb& d : descripteurs)
        if (d.interfaceImprimante)
            poignees.append(PoigneeImprimante(identifiantUsb(d), ConnexionImprimante::usb, nomUsb(d)));
    return poignees;
}

std::optional<DescripteurUsb> descripteurDe(const QString& identifiant,
                                            const QList<DescripteurUsb>& descripteurs)
{
    // Rebuilds each device's identifier and compares the text, so any change to the format in
    // identifiantUsb also breaks the lookup of identifiers stored earlier. If two devices share
    // one, the first wins.
    for (const DescripteurUsb& d : descripteurs)
        if (d.interfaceImprimante && identifiantUsb(d) == identifiant)
            return d;
    return std::nullopt;
}

QList<DescripteurUsb> SourceUsb::enumerer()
{
    // A context of its own for each call keeps a listing on a worker independent of other libusb
    // use.
    libusb_context* contexte = nullptr;
    if (const int code = libusb_init(&contexte); code != 0)
        throw ErreurImprimante(
            QStringLiteral("USB indisponible : %1").arg(QString::fromUtf8(libusb_strerror(code))));
    libusb_device** liste = nullptr;
    const ssize_t nombre = libusb_get_device_list(contexte, &liste);
    QList<DescripteurUsb> descripteurs;
    for (ssize_t i = 0; i < nombre; ++i) {
        libusb_device* appareil = liste[i];
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(appareil, &desc) != 0)
            continue;
        DescripteurUsb d;
        d.vendorId = desc.idVendor;
        d.productId = desc.idProduct;
        d.bus = libusb_get_bus_number(appareil);
        // Eight entries are enough, as USB allows at most seven levels. On an error the depth is
        // negative, the loop does not run and the path stays empty.
        uint8_t ports[8];
        const int profondeur = libusb_get_port_numbers(appareil, ports, sizeof ports);
        for (int p = 0; p < profondeur; ++p)
            d.ports.append(ports[p]);
        d.interfaceImprimante = aUneInterfaceImprimante(appareil, desc);
        // Only printers are opened, and only to read their texts; other devices are left alone.
        if (d.interfaceImprimante) {
            libusb_device_handle* h = nullptr;
            if (libusb_open(appareil, &h) != 0)
                h = nullptr; // no access: the name falls back to the ids
            d.numeroSerie = texteUsb(h, desc.iSerialNumber);
            d.fabricant = texteUsb(h, desc.iManufacturer);
            d.produit = texteUsb(h, desc.iProduct);
            if (h != nullptr)
                libusb_close(h);
        }
        descripteurs.append(d);
    }
    // The 1 also releases the reference held on each device. This must come before libusb_exit,
    // since the devices belong to the context.
    if (nombre >= 0)
        libusb_free_device_list(liste, 1);
    libusb_exit(contexte);
    return descripteurs;
}

SourceUsb::SourceUsb() = default;
SourceUsb::~SourceUsb() = default;

QCoro::Task<> SourceUsb::demarrer(Rapport rapport)
{
    m_rapport = std::move(rapport);
    // Kept in the coroutine to compare after the wait. If this start is number 1 and arreter makes
    // it 2, the resumed coroutine sees the difference and neither reports nor starts the timer.
    const int session = ++m_session;
    // Built once and reused by later starts, so the signals are not connected twice.
    if (!m_minuterie) {
        m_minuterie = std::make_unique<QTimer>();
        m_minuterie->setInterval(intervalleMs);
        QObject::connect(m_minuterie.get(), &QTimer::timeout, m_minuterie.get(), [this] { relister(); });
        m_listage = std::make_unique<QFutureWatcher<Listage>>();
        QObject::connect(m_listage.get(), &QFutureWatcherBase::finished, m_listage.get(), [this] {
            const Listage l = m_listage->result();
            // A failure means USB went away between two listings: the next one retries.
            if (l.echec.isEmpty() && m_rapport)
                m_rapport(l.poignees);
        });
    }
    // Awaited here instead of through the watcher, so that a failure of the first listing is
    // thrown to the caller.
    QFuture<Listage> premier = QtConcurrent::run(&lister);
    const Listage l = co_await premier;
    if (session != m_session)
        co_return; // stopped or started again meanwhile
    if (!l.echec.isEmpty())
        throw ErreurImprimante(l.echec);
    if (m_rapport)
        m_rapport(l.poignees);
    // Started only after a successful first listing, so ticks do not overlap it.
    m_minuterie->start();
}

void SourceUsb::arreter()
{
    ++m_session;
    if (m_minuterie)
        m_minuterie->stop();
    m_rapport = {};
}

// One listing at a time: a tick that comes while the previous one runs is skipped.
void SourceUsb::relister()
{
    if (!m_listage->isRunning())
        m_listage->setFuture(QtConcurrent::run(&lister));
}
