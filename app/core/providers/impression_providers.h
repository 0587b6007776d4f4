#pragma once

#include <memory>

#include "platform/state/conteneur.h"

class DecouverteImprimantes;
class ImprimanteLocaleService;
class ServiceImprimantes;
class ThermalPrintService;

// The printers of this computer: the transports (network, file, USB, Bluetooth LE), the discovery of
// USB and Bluetooth LE printers, the stored choice per shop and the receipt printing over them.
extern const Provider<std::shared_ptr<ServiceImprimantes>> serviceImprimantesProvider;
extern const Provider<std::shared_ptr<DecouverteImprimantes>> decouverteImprimantesProvider;
extern const Provider<std::shared_ptr<ImprimanteLocaleService>> imprimanteLocaleServiceProvider;
extern const Provider<std::shared_ptr<ThermalPrintService>> thermalPrintServiceProvider;
