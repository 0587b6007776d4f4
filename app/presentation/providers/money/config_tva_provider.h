#pragma once

#include <memory>

#include "app/data/models/catalogue/app_config_tva.h"
#include "platform/state/conteneur.h"

class ConfigTvaRepository;

// The shops' VAT setting over firestoreProvider.
extern const Provider<std::shared_ptr<ConfigTvaRepository>> configTvaRepositoryProvider;
// The active shop's VAT setting, followed live: the default setting once with no active shop.
// Released when unwatched.
extern const ProviderFlux<AppConfigTva> configTvaProvider;
// The number of decimals of the active shop's currency, read once: 0 with no active shop or when the
// read fails. Released when unwatched.
extern const ProviderFutur<int> decimalesDeviseBoutiqueProvider;
