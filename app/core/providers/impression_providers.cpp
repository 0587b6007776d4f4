/*
 * Wires the printing services together. A connection kind is registered under the same key twice:
 * with a transport for sending and with a source for discovery. Receipt printing goes through the
 * shared transport service, and it takes its storage from the same application context as the
 * local printer service. That context must therefore hold its storage before either of these two
 * is built.
 */
#include "app/core/providers/impression_providers.h"

#include "app/core/services/documents/imprimante_locale_service.h"
#include "app/core/services/documents/thermal_print_service_native.h"
#include "app/data/sources/contexte_application.h"
#include "platform/printers/decouverte_imprimantes.h"
#include "platform/printers/service_imprimantes.h"
#include "platform/printers/source_ble.h"
#include "platform/printers/source_usb.h"
#include "platform/printers/transport_ble.h"
#include "platform/printers/transport_usb.h"

const Provider<std::shared_ptr<ServiceImprimantes>> serviceImprimantesProvider =
    provider(QStringLiteral("serviceImprimantesProvider"), [](Ref&) {
        auto service = std::make_shared<ServiceImprimantes>();
        // USB and Bluetooth LE are the kinds registered here; another kind that needs its own
        // transport is added in this place.
        service->enregistrerTransport(ConnexionImprimante::usb, std::make_shared<TransportUsb>());
        service->enregistrerTransport(ConnexionImprimante::ble, std::make_shared<TransportBle>());
        return service;
    });

const Provider<std::shared_ptr<DecouverteImprimantes>> decouverteImprimantesProvider =
    provider(QStringLiteral("decouverteImprimantesProvider"), [](Ref&) {
        auto decouverte = std::make_shared<DecouverteImprimantes>();
        // The sources are separate objects from the transports, so a kind added above is not
        // discovered until a source is registered here as well.
        decouverte->enregistrerSource(ConnexionImprimante::usb, std::make_shared<SourceUsb>());
        decouverte->enregistrerSource(ConnexionImprimante::ble, std::make_shared<SourceBle>());
        return decouverte;
    });

const Provider<std::shared_ptr<ImprimanteLocaleService>> imprimanteLocaleServiceProvider =
    provider(QStringLiteral("imprimanteLocaleServiceProvider"),
             [](Ref&) { return std::make_shared<ImprimanteLocaleService>(*contexteApplication().stockage); });

const Provider<std::shared_ptr<ThermalPrintService>> thermalPrintServiceProvider =
    provider(QStringLiteral("thermalPrintServiceProvider"), [](Ref& ref) {
        // The storage is not watched; the transport service is, and a new one gives a new receipt
        // service.
        return std::make_shared<ThermalPrintService>(*contexteApplication().stockage,
                                                     *ref.watch(serviceImprimantesProvider));
    });
